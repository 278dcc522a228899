#pragma once
// Large arrays of the loaded data on huge pages: a 2 MiB page costs the kernel one fault where
// small pages cost five hundred, and fresh pages are most of what filling millions of samples
// costs the system.
#include <cstddef>

namespace quormem {

inline constexpr std::size_t HugePage = std::size_t(1) << 21;

// ABytes (whole pages) of fresh anonymous memory starting at a 2 MiB boundary and marked for
// huge pages, so that every whole 2 MiB of it can be one page; nullptr when the system has
// none to give. Given back with munmap(p, ABytes).
void *MapHugeAligned(std::size_t ABytes);

} // namespace quormem
