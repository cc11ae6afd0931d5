#pragma once

#include <optional>
#include <string>
#include <vector>

// The list arithmetic behind the category sidebar: where a dragged row lands, moving a name up
// or down, and which entries a row's context menu offers. Plain functions over the
// store's own types, so they are tested without widgets.
namespace nimbrel {

// A press turns into a drag only after the pointer has moved more than this far vertically.
inline constexpr int DRAG_THRESHOLD = 8;

bool is_drag(int press_y, int y);

// A named row of the sidebar as it stands on screen: its category and the global y of its
// vertical middle.
struct RowMiddle {
    std::string name;
    int middle_y = 0;
};

// The category list after dropping `name` at the global y `drop_y`: the name lands just above
// the first row (in display order) whose middle lies below the drop point, or last when there is
// none. No value when `name` is not in the list.
std::optional<std::vector<std::string>> dropped_order(const std::vector<std::string>& categories,
                                                      const std::string& name, int drop_y,
                                                      const std::vector<RowMiddle>& rows);

// Swap the name with its neighbour before (after) it; false, unchanged, when there is none.
bool move_up(std::vector<std::string>& categories, const std::string& name);
bool move_down(std::vector<std::string>& categories, const std::string& name);

enum class CategoryMenuEntry { MoveUp, MoveDown, Separator, Rename, Delete };

// The entries of a named row's context menu, in order; empty when the name is not in the list.
std::vector<CategoryMenuEntry> category_menu_entries(const std::vector<std::string>& categories,
                                                     const std::string& name);

}  // namespace nimbrel
