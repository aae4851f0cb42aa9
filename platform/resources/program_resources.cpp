#include <mutex>

#include "platform/resources/module_table.h"

namespace kestrova::resources_detail {

std::shared_ptr<const pe::ResourceTree> program_resources() {
    static const std::shared_ptr<const pe::ResourceTree> tree = [] {
        const auto image = kestrova_program_resource_image();
        std::string error;
        auto parsed = read_resource_library(std::vector<uint8_t>(image.begin(), image.end()), error);
        // Built by our own tools at build time: a failure here is a build fault.
        if (!parsed) throw std::logic_error("the program's resources are damaged: " + error);
        return parsed;
    }();
    return tree;
}

}  // namespace kestrova::resources_detail
