/*
 * Keeps each storage's children sorted so that lookup and insertion share one binary search, while
 * removal goes by object identity. Ownership runs down the tree: insert takes a child over, remove
 * hands it back to the caller, and the pointers that find and insert return are borrowed.
 */
#include "platform/storage/compound_tree.h"

#include <algorithm>

#include "platform/storage/element_name.h"

namespace kestrova::storage {

namespace {
auto lower_bound_of(const std::vector<std::unique_ptr<Element>>& v, const std::u16string& name) {
    return std::lower_bound(v.begin(), v.end(), name,
                            [](const std::unique_ptr<Element>& e, const std::u16string& n) {
                                return compare_names(e->name, n) < 0;
                            });
}
}  // namespace

Element* Element::find(const std::u16string& child_name) const {
    auto it = lower_bound_of(children, child_name);
    // The search stops at the first child not ordered before the name, which may be a different,
    // later one, so equality is checked as well.
    if (it != children.end() && same_name((*it)->name, child_name)) return it->get();
    return nullptr;
}

Element* Element::insert(std::unique_ptr<Element> child) {
    auto it = lower_bound_of(children, child->name);
    return children.insert(it, std::move(child))->get();
}

std::unique_ptr<Element> Element::remove(const Element* child) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<Element> out = std::move(*it);
            children.erase(it);
            return out;
        }
    }
    return nullptr;
}

bool Element::open_below() const {
    if (open_count > 0) return true;
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->open_below(); });
}

// The copy's open_count stays 0 throughout, as no interface object is open on the new elements.
std::unique_ptr<Element> Element::deep_copy() const {
    auto copy = std::make_unique<Element>();
    copy->name = name;
    copy->type = type;
    copy->data = data;
    copy->children.reserve(children.size());
    for (const auto& c : children) copy->children.push_back(c->deep_copy());
    return copy;
}

}  // namespace kestrova::storage
