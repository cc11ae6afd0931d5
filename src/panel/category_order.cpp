/*
 * Works on plain lists of category names: it finds positions, computes the order after a drop from
 * the rows' on-screen middles, swaps neighbours, and picks context-menu entries from a name's
 * position. Each function looks a name up by its first occurrence and leaves the list unchanged
 * when the name is absent.
 */
#include "panel/category_order.h"

#include <algorithm>
#include <cstdlib>

namespace nimbrel {

namespace {

std::optional<std::size_t> index_of(const std::vector<std::string>& list, const std::string& name)
{
    const auto it = std::find(list.begin(), list.end(), name);
    if (it == list.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
}

}  // namespace

bool is_drag(int press_y, int y)
{
    return std::abs(y - press_y) > DRAG_THRESHOLD;
}

std::optional<std::vector<std::string>> dropped_order(const std::vector<std::string>& categories,
                                                      const std::string& name, int drop_y,
                                                      const std::vector<RowMiddle>& rows)
{
    const auto old_index = index_of(categories, name);
    if (!old_index)
        return std::nullopt;
    // With no row middle below the drop point the target stays at the list's end, so the name goes
    // last; rows whose name is not in the list are skipped.
    std::size_t target = categories.size();
    for (const RowMiddle& row : rows) {
        const auto row_index = index_of(categories, row.name);
        if (!row_index)
            continue;
        if (drop_y < row.middle_y) {
            target = *row_index;
            break;
        }
    }
    std::vector<std::string> order = categories;
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(*old_index));
    // The target is an index into the list before removal, and removing the name shifts later
    // entries up by one. Example: in [A, B, C, D], dropping A above D gives target 3; after the
    // erase the list is [B, C, D] and the target 2, so the result is [B, C, A, D].
    if (target > *old_index)
        --target;
    target = std::min(target, order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(target), name);
    return order;
}

bool move_up(std::vector<std::string>& categories, const std::string& name)
{
    const auto i = index_of(categories, name);
    if (!i || *i == 0)
        return false;
    std::swap(categories[*i], categories[*i - 1]);
    return true;
}

bool move_down(std::vector<std::string>& categories, const std::string& name)
{
    const auto i = index_of(categories, name);
    if (!i || *i + 1 >= categories.size())
        return false;
    std::swap(categories[*i], categories[*i + 1]);
    return true;
}

std::vector<CategoryMenuEntry> category_menu_entries(const std::vector<std::string>& categories,
                                                     const std::string& name)
{
    const auto i = index_of(categories, name);
    if (!i)
        return {};
    std::vector<CategoryMenuEntry> entries;
    if (*i > 0)
        entries.push_back(CategoryMenuEntry::MoveUp);
    if (*i + 1 < categories.size())
        entries.push_back(CategoryMenuEntry::MoveDown);
    if (!entries.empty())
        entries.push_back(CategoryMenuEntry::Separator);
    entries.push_back(CategoryMenuEntry::Rename);
    // Delete is offered only when another category would remain.
    if (categories.size() > 1)
        entries.push_back(CategoryMenuEntry::Delete);
    return entries;
}

}  // namespace nimbrel
