// SPDX-License-Identifier: GPL-3.0-or-later
// How the block builders turn page values into bytes: each field converted into a copy of the
// block, which goes back to the caller only when every field converted. Also the list helpers the
// builders and the page fill share. Used inside the protocol core only.
#pragma once

#include "PageField.h"
#include "PageValues.h"
#include "Unit_Public.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace p7::blocks {

// The item index that stands for the value, or NoItem when the list has no such item.
template <std::size_t N>
int itemIndex(int value, const std::array<std::string_view, N>&)
{
    return value >= 0 && value < static_cast<int>(N) ? value : NoItem;
}

// Whether an item of the list stands for the value.
template <std::size_t N, typename ValueOf>
bool listShows(const std::array<std::string_view, N>&, int value, ValueOf valueOf)
{
    for (std::size_t i = 0; i < N; ++i)
        if (valueOf(static_cast<int>(i)) == value)
            return true;
    return false;
}

inline std::uint8_t withBit(std::uint8_t byte, std::uint8_t bit, bool set)
{
    return static_cast<std::uint8_t>(set ? (byte | bit) : (byte & ~bit));
}

// Collects a block in a copy of the caller's bytes and hands it back only when every field
// converted. Every field is checked, so the result names the first bad field in block order and
// the list of all of them.
class BlockWriter {
public:
    explicit BlockWriter(std::span<const std::uint8_t> block) : bytes_(block.begin(), block.end()) {}

    std::uint8_t byteAt(std::size_t offset) const { return bytes_[offset]; }
    void setByte(std::size_t offset, std::uint8_t value);

    void word(PageField field, std::string_view text, std::size_t offset);
    void dword(PageField field, std::string_view text, std::size_t offset);
    void byteNumber(PageField field, std::string_view text, std::size_t offset);
    void address(PageField field, std::string_view text, std::size_t offset);
    // The text, zero-padded to the field; a text longer than the field is refused, not cut.
    void text(PageField field, std::string_view text, std::size_t offset, std::size_t width);
    // A text of the module's own login: also refused when no command could carry it.
    void login(PageField field, std::string_view text, std::size_t offset, std::size_t width);
    void mac(PageField field, std::string_view text, std::size_t offset);

    // The value a list stands for: its item's; or, when no item is chosen over a value that no
    // item stands for (a read the page could not show), the block's own. No item over a value
    // an item stands for, or an item the list does not have, fails.
    template <std::size_t N, typename ValueOf>
    int listValue(PageField field, int index, const std::array<std::string_view, N>& list, int current,
                  ValueOf valueOf)
    {
        if (index == NoItem && !listShows(list, current, valueOf))
            return current;
        if (itemIndex(index, list) < 0) {
            fail(field);
            return current;
        }
        return valueOf(index);
    }

    template <std::size_t N, typename ValueOf>
    void item(PageField field, int index, const std::array<std::string_view, N>& list, std::size_t offset,
              ValueOf valueOf)
    {
        setByte(offset, static_cast<std::uint8_t>(listValue(field, index, list, bytes_[offset], valueOf)));
    }

    void check(PageField field, bool valid);

    // The first field that failed, or the block copied into place.
    std::optional<PageField> commit(std::span<std::uint8_t> block) const;
    // Every field that failed, in block order.
    const std::vector<PageField>& allBad() const { return allBad_; }

private:
    void fail(PageField field);

    Bytes bytes_;
    std::optional<PageField> bad_;
    std::vector<PageField> allBad_;
};

}  // namespace p7::blocks
