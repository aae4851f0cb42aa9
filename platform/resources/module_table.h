#pragma once
// Inside the resources layer only: what a module handle stands for.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/resources/resource_tree.h"

namespace kestrova::resources_detail {

// The resources of a module (NULL: the program). Null, with the last error
// set, when the handle is unknown or the module has no resources.
std::shared_ptr<const pe::ResourceTree> resources_of(HMODULE module);

// The program's own resource tree, read from the image built into it.
std::shared_ptr<const pe::ResourceTree> program_resources();

// Reads a resource library from a whole file's bytes.
std::shared_ptr<const pe::ResourceTree> read_resource_library(std::vector<uint8_t> bytes, std::string& error);

// The bytes of a resource (FindResource, LoadResource, LockResource and
// SizeofResource in one); empty when it is missing.
std::span<const uint8_t> resource_bytes(HMODULE module, LPCSTR name, LPCSTR type);

// A version resource laid out as GetFileVersionInfoA hands it over (the
// resource, a marker, room for VerQueryValueA's ANSI texts); empty when its
// length field does not fit.
std::vector<uint8_t> version_block(const uint8_t* resource, size_t size);

}  // namespace kestrova::resources_detail

// The program's resource DLL, built into the program (generated source).
std::span<const uint8_t> kestrova_program_resource_image();
