#pragma once
// Part of a test run as an unprivileged user: root reads every file whatever its mode, so a test
// of a refused right would prove nothing where the tests run as root, as CI runs them.
#include <functional>
#include <string>

namespace dravelo::testsupport {

#ifndef _WIN32
// The user and group a child of root becomes: nobody, as Debian numbers it.
constexpr unsigned kNobody = 65534;

// Runs `work` and returns its text. As root, `work` runs in a forked child that has given up its
// groups, group and user for nobody first, and its text comes back through a pipe; what it opens
// must then be reachable for nobody (a test's temporary folder is not, until it lets others pass).
// Throws std::runtime_error when the child cannot be made, cannot give up root, or does not end
// by returning from `work`.
std::string runUnprivileged(const std::function<std::string()>& work);
#endif

}  // namespace dravelo::testsupport
