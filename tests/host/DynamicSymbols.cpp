/*
 * Reads an ELF file whole into memory, checks that it is a 64-bit little-endian file whose section
 * headers match Elf64_Shdr, and returns the entries of its first SHT_DYNSYM section. Each entry's
 * name comes from the string table that section links to; its binding, type and whether it is
 * defined come from the symbol record. Every read of a header, section or name goes through
 * recordAt, section or nameAt, which check the offset against the file size and throw
 * std::runtime_error rather than read outside the buffer.
 */
#include "host/DynamicSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace
{
using Bytes = std::vector<char>;

// Reads in binary mode through stream-buffer iterators so the bytes are kept exactly as stored.
Bytes readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        throw std::runtime_error ("cannot open " + path);

    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** A record of the file at the offset, checked to lie inside it. */
template <typename Record>
Record recordAt (const Bytes& file, std::uint64_t offset)
{
    // Offset is checked first so the subtraction cannot wrap: with 100 bytes, offset 90 and a
    // 64-byte record, 10 < 64 and it throws.
    if (offset > file.size() || file.size() - offset < sizeof (Record))
        throw std::runtime_error ("ELF record outside the file");

    // Copied into a local record, since the vector's bytes need not be aligned for the record
    // type.
    Record record;
    std::memcpy (&record, file.data() + offset, sizeof (Record));
    return record;
}

std::string nameAt (const Bytes& file, const Elf64_Shdr& strings, std::uint32_t offset)
{
    // The name offset must lie inside the string table, and the table inside the file.
    if (offset >= strings.sh_size || strings.sh_offset + strings.sh_size > file.size())
        throw std::runtime_error ("symbol name outside its string table");

    const auto* begin = file.data() + strings.sh_offset + offset;
    // strnlen stops at the table's end, so a name missing its terminator cannot run past the
    // table.
    return { begin, strnlen (begin, strings.sh_size - offset) };
}

Elf64_Shdr section (const Bytes& file, const Elf64_Ehdr& header, std::uint32_t index)
{
    if (index >= header.e_shnum)
        throw std::runtime_error ("ELF section index out of range");

    // The index is widened before the multiplication so the product is computed in 64 bits.
    return recordAt<Elf64_Shdr> (file, header.e_shoff + std::uint64_t (index) * header.e_shentsize);
}
} // namespace

std::vector<DynamicSymbol> readDynamicSymbols (const std::string& path)
{
    const auto file = readFile (path);
    const auto header = recordAt<Elf64_Ehdr> (file, 0);

    // Records are memcpy'd straight into the Elf64 structures, so only files whose class, byte
    // order and section header size match them are accepted.
    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof (Elf64_Shdr))
        throw std::runtime_error (path + " is no 64-bit little-endian ELF file");

    for (std::uint32_t i = 0; i < header.e_shnum; ++i)
    {
        const auto table = section (file, header, i);

        // Only the first dynamic symbol section is read; the function returns from inside the
        // loop.
        if (table.sh_type != SHT_DYNSYM)
            continue;

        if (table.sh_entsize != sizeof (Elf64_Sym))
            throw std::runtime_error ("unexpected size of a dynamic symbol");

        // sh_link gives the index of the string table that holds the symbol names.
        const auto strings = section (file, header, table.sh_link);
        std::vector<DynamicSymbol> symbols;

        // Entry 0 is the reserved null symbol and is skipped; the count is sh_size divided by the
        // record size.
        for (std::uint64_t n = 1; n < table.sh_size / sizeof (Elf64_Sym); ++n)
        {
            const auto symbol = recordAt<Elf64_Sym> (file, table.sh_offset + n * sizeof (Elf64_Sym));
            symbols.push_back ({ nameAt (file, strings, symbol.st_name),
                                 static_cast<unsigned char> (ELF64_ST_BIND (symbol.st_info)),
                                 static_cast<unsigned char> (ELF64_ST_TYPE (symbol.st_info)),
                                 symbol.st_shndx != SHN_UNDEF });
        }

        return symbols;
    }

    // Reached for a file without a dynamic symbol section, such as one that is statically linked.
    throw std::runtime_error (path + " has no dynamic symbol table");
}
