// Resources of the running program: bytes embedded at build time under a
// type name and an integer identifier, as a Windows module carries them.
//
// A program carries a resource by linking an object whose section
// "vireo_resources" holds one entry per resource, four address-sized words:
// the type's zero-terminated ASCII name, the identifier, the first byte and
// the byte after the last. An assembler file writes it next to its .incbin:
//
//   .section vireo_resources,"aw",@progbits
//   .balign 8
//   .dc.a type_name, 129, data_begin, data_end
#pragma once

#include <string_view>

namespace platform {

// The bytes of the resource, or empty when the program carries none of
// that type and identifier (or it is empty).
std::string_view findResource(std::wstring_view type, unsigned id);

}  // namespace platform
