// bzip2 ships beside the collection: compress a buffer and get it back.
#include <bzlib.h>

#include <string>
#include <vector>

#include "showcase_section.hpp"

// The 200 lines each take 33 bytes ("tarvik support libraries, line " plus one digit and a
// newline), so the input is 6600 bytes.
SHOWCASE_SECTION(90, "bzip2 (shipped beside the collection)") {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "tarvik support libraries, line " + std::to_string(i % 7) + "\n";

    // bzip2's documented worst case for compressed output is the input plus 1% plus 600 bytes, so
    // this buffer (7266 bytes here) cannot overflow.
    std::vector<char> packed(text.size() + text.size() / 100 + 600);
    // In: the buffer's capacity; out: the number of bytes actually written.
    unsigned int packed_size = static_cast<unsigned int>(packed.size());
    int rc = BZ2_bzBuffToBuffCompress(packed.data(), &packed_size, text.data(),
                                      static_cast<unsigned int>(text.size()), 9, 0, 0);
    if (rc != BZ_OK) {
        out << "compression failed: " << rc << '\n';
        return;
    }
    // Sized exactly to the original; a longer result would fail instead of fitting.
    std::string unpacked(text.size(), '\0');
    unsigned int unpacked_size = static_cast<unsigned int>(unpacked.size());
    rc = BZ2_bzBuffToBuffDecompress(unpacked.data(), &unpacked_size, packed.data(), packed_size, 0, 0);
    out << "compressed " << text.size() << " bytes to " << packed_size << " bytes; round trip "
        << (rc == BZ_OK && unpacked_size == text.size() && unpacked == text ? "intact" : "FAILED") << '\n';
}
