// A library bank file of any length and content: its first bytes, up to one
// bank's worth, land in the bank; the rest of the bank keeps its bytes.

#include "banks/BankLibrary.h"
#include "support/FuzzEnvironment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static BankLibrary library (FuzzEnvironment::scratchFolder());
    static const auto file = FuzzEnvironment::scratchFolder().getChildFile ("Input.tcb");

    VelmoraBank before;
    FillDefaultBank (before);
    library.copyBank = before;

    FuzzEnvironment::writeFile (file, data, size);
    library.LoadLibraryBank (file, library.copyBank);

    const auto* loaded = reinterpret_cast<const std::uint8_t*> (&library.copyBank);
    const auto* kept = reinterpret_cast<const std::uint8_t*> (&before);
    const auto replaced = std::min (size, sizeof (VelmoraBank));

    FuzzEnvironment::require (replaced == 0 || std::memcmp (loaded, data, replaced) == 0,
                              "the file's first bytes are the bank's first bytes");
    FuzzEnvironment::require (std::memcmp (loaded + replaced, kept + replaced, sizeof (VelmoraBank) - replaced) == 0,
                              "the bank keeps its bytes beyond the file's length");
    return 0;
}
