// The settings file, with any content. A record that is read, and whose texts
// are well-formed UTF-8, must survive being written back and read again
// unchanged. (juce::String does not keep ill-formed UTF-8, overlong forms for
// one, the same from one reading to the next, so such texts are only read.)

#include "banks/BankLibrary.h"
#include "support/FuzzEnvironment.h"

#include <cstddef>
#include <cstdint>

namespace
{
    bool sameRecord (const SettingsRecord& a, const SettingsRecord& b)
    {
        return a.inputName == b.inputName && a.outputName == b.outputName && a.channelIndex == b.channelIndex
            && a.libraryFolder == b.libraryFolder;
    }

    // Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
    bool isWellFormed (const juce::String& text)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (text.toRawUTF8());
        const auto size = text.getNumBytesAsUTF8();

        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];
            const int extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
                            : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;

            if (extra < 0 || i + (size_t) extra >= size)
                return false;

            std::uint32_t code = lead & (0x7Fu >> extra);

            for (int k = 1; k <= extra; ++k)
            {
                if ((bytes[i + (size_t) k] & 0xC0) != 0x80)
                    return false;

                code = (code << 6) | (bytes[i + (size_t) k] & 0x3Fu);
            }

            const std::uint32_t shortest[] = { 0, 0x80, 0x800, 0x10000 };

            if (code < shortest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;

            i += (size_t) extra + 1;
        }

        return true;
    }

    bool hasWellFormedTexts (const SettingsRecord& record)
    {
        return isWellFormed (record.inputName) && isWellFormed (record.outputName)
            && isWellFormed (record.libraryFolder);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const BankLibrary library (FuzzEnvironment::scratchFolder());

    FuzzEnvironment::writeFile (library.getSettingsFile(), data, size);
    const auto record = library.ReadSettings();

    if (! record.has_value() || ! hasWellFormedTexts (*record))
        return 0;

    library.WriteSettings (*record);
    const auto again = library.ReadSettings();
    FuzzEnvironment::require (again.has_value() && sameRecord (*record, *again),
                              "a record read back after writing it is the same record");
    return 0;
}
