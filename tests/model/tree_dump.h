// Text dumps of device subtrees, and the hand-written expectations they are
// compared with (see expected/README.txt for the line format).
#pragma once

#include "gum/element.h"

#include <map>
#include <string>
#include <vector>

namespace model_test {

// The line of one element or property at `path` (relative to the device).
std::string ElementLine(const gum::Element& element, const std::string& path);
std::string PropertyLine(const gum::Property& property, const std::string& elementPath);

// The element at `relPath` below `device` ("" for the device itself): with
// `full` its whole subtree, otherwise its own line, its properties and the
// lines of its direct children. Empty when there is no such element.
std::vector<std::string> Dump(const gum::Element& device, const std::string& relPath, bool full);

// The lines of an expectation file in tests/model/expected, comments and
// blank lines dropped, "@include" expanded and ${NAME} replaced from `vars`.
std::vector<std::string> LoadExpected(const std::string& file,
                                      const std::map<std::string, std::string>& vars = {});

// Human-readable differences of two dumps (empty when equal).
std::string DiffLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

// Counts of the descendants of an element (the element itself not counted).
struct Counts {
    std::size_t elements = 0;
    std::size_t properties = 0;
};
Counts CountBelow(const gum::Element& element);

}  // namespace model_test
