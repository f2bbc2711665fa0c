// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockWriter.h"

#include "ByteFields.h"
#include "StoredLogin.h"
#include "Unit_ProFun.h"

#include <algorithm>
#include <limits>
#include <string>

namespace p7::blocks {

namespace {

// Converts page texts into bytes at given offsets of a private copy of a block. A failed field is
// noted and the work goes on, so a builder can call field after field without testing each. commit
// comes last and copies the bytes out only if nothing failed. Bytes no call writes keep the
// caller's values; callers keep each offset and width within the block.
constexpr std::size_t MacLen = 6;
constexpr std::size_t DWordLen = 4;
constexpr std::int64_t DWordMax = std::numeric_limits<std::int32_t>::max();  // decodable back
constexpr std::int64_t ByteMax = std::numeric_limits<std::uint8_t>::max();

// A block address must be written whole: "10.7" would leave two bytes of the last reply in the
// module's address, a value nobody entered. One trailing dot is allowed, as in the XA body.
bool hasFourParts(std::string_view text)
{
    std::string clean = RemoveSpaces(text);
    if (!clean.empty() && clean.back() == '.')
        clean.pop_back();
    // "10.7" has one dot and fails; "192.168.0.7." loses its last dot and passes with three. The
    // parts themselves are left to IPTextToBytesLE.
    return std::count(clean.begin(), clean.end(), '.') == 3;
}

}  // namespace

void BlockWriter::setByte(std::size_t offset, std::uint8_t value)
{
    if (!bad_)
        bytes_[offset] = value;
}

void BlockWriter::word(PageField field, std::string_view text, std::size_t offset)
{
    if (!PutWordLE(bytes_, ParseDecimal(text).value_or(-1), offset))
        fail(field);
}

void BlockWriter::dword(PageField field, std::string_view text, std::size_t offset)
{
    // -1 stands for text that is no number, so one range test catches both failures.
    const std::int64_t number = ParseDecimal(text).value_or(-1);
    if (number < 0 || number > DWordMax) {
        fail(field);
        return;
    }
    // Lowest byte first: 1000 (0x3E8) becomes E8 03 00 00.
    for (std::size_t i = 0; i < DWordLen; ++i)
        bytes_[offset + i] = static_cast<std::uint8_t>(number >> (8 * i));
}

void BlockWriter::byteNumber(PageField field, std::string_view text, std::size_t offset)
{
    const std::int64_t number = ParseDecimal(text).value_or(-1);
    if (number < 0 || number > ByteMax)
        fail(field);
    // After fail, setByte does nothing, so the narrowed value is not stored.
    setByte(offset, static_cast<std::uint8_t>(number));
}

void BlockWriter::address(PageField field, std::string_view text, std::size_t offset)
{
    if (!hasFourParts(text) ||
        !IPTextToBytesLE(text, std::span<std::uint8_t, IPv4Len>(bytes_.data() + offset, IPv4Len)))
        fail(field);
}

void BlockWriter::text(PageField field, std::string_view text, std::size_t offset, std::size_t width)
{
    // Exactly width bytes are allowed, which leaves no zero at the end.
    if (text.size() > width) {
        fail(field);
        return;
    }
    TextToBytes(text, std::span<std::uint8_t>(bytes_).subspan(offset, width));
}

void BlockWriter::login(PageField field, std::string_view text, std::size_t offset, std::size_t width)
{
    check(field, CommandsCarryLogin(text));
    // this-> is needed because the parameter hides the method.
    this->text(field, text, offset, width);
}

void BlockWriter::mac(PageField field, std::string_view text, std::size_t offset)
{
    if (!MacTextToBytes(text, std::span<std::uint8_t, MacLen>(bytes_.data() + offset, MacLen)))
        fail(field);
}

void BlockWriter::check(PageField field, bool valid)
{
    if (!valid)
        fail(field);
}

void BlockWriter::fail(PageField field)
{
    if (!bad_)
        bad_ = field;
    // A login can fail both its checks, yet is listed once.
    if (std::find(allBad_.begin(), allBad_.end(), field) == allBad_.end())
        allBad_.push_back(field);
}

std::optional<PageField> BlockWriter::commit(std::span<std::uint8_t> block) const
{
    // block must be at least as long as the one given to the constructor.
    if (!bad_)
        std::copy(bytes_.begin(), bytes_.end(), block.begin());
    return bad_;
}

}  // namespace p7::blocks
