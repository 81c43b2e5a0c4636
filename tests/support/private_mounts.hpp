#pragma once

// Mounts of a test's own: file systems mounted for a test, and files a test needs at the root
// directory, never reach the machine's own mount table or its root.
#include <chrono>
#include <functional>
#include <string>

namespace reelbox::testing {

/// Gives this process a mount namespace of its own (as `unshare -m` does) with every mount
/// in it private: what the test mounts from then on no other process sees, and it goes with
/// this process. Why that cannot be done here (not root, or not allowed), or empty.
std::string MakeMountsPrivate();

/// Runs `body` in a child process with a mount namespace of its own whose root directory is
/// a fresh, empty file system holding only an empty /tmp, as a chroot gives it: what the body
/// writes at the root stays there. The failures the body adds reach the test; a body still
/// running after `limit` is killed, and fails the test. Why the body could not be run so
/// (not root, not allowed, or the body skipped itself there), or empty.
std::string InFreshRoot(const std::function<void()>& body,
                        std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace reelbox::testing
