/*
 * Builds the frame shared by the pages outside the chat. appPage stacks a back row, a large title
 * aligned to the leading edge and the caller's content, and stretches the result to fill the
 * screen from the top on the grouped background. settingsSubpage puts its sections in a scroll
 * view, passes them to appPage with "Lumeno" as the back title, and tags the whole page with the
 * caller's id.
 */
#include "sim/app_page.h"

#include <utility>
#include <vector>

#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

// The chevron and backTitle form one tinted button, and a spacer pushes it to the leading edge.
// Its id "app.back" is the same on every page built here.
ui::View appPage(std::string title, ui::View content, ui::Action back, std::string backTitle) {
  return ui::VStack(
             {
                 ui::HStack({ui::Button(ui::HStack({ui::Symbol("chevron.left") |
                                                        ui::font(ui::Font::body().bold()),
                                                    ui::Text(std::move(backTitle)) |
                                                        ui::font(ui::Font::body())},
                                                   {.spacing = 4}) |
                                            ui::foreground(colors::tint()),
                                        std::move(back)) |
                                 ui::id("app.back"),
                             ui::Spacer()}) |
                     ui::padding(12),
                 ui::Text(std::move(title)) | ui::font(ui::Font::largeTitle().bold()) |
                     ui::foreground(ui::Color::primary()) |
                     ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}) |
                     ui::padding(ui::Edges::horizontal),
                 std::move(content),
             },
             {.alignment = ui::Alignment::leading, .spacing = 8}) |
         ui::frame({.maxWidth = ui::kInfinity,
                    .maxHeight = ui::kInfinity,
                    .alignment = ui::Alignment::top}) |
         ui::background(colors::groupedBackground());
}

// Sections are 24 points apart, with 24 more under the last one. The id goes on the finished page,
// outside appPage's frame and background.
ui::View settingsSubpage(std::string title, std::vector<ui::View> sections, ui::Action back,
                         std::string id) {
  return appPage(std::move(title),
                 ui::ScrollView(ui::VStack(std::move(sections), {.spacing = 24}) |
                                ui::padding({.bottom = 24})),
                 std::move(back), "Lumeno") |
         ui::id(std::move(id));
}

}  // namespace lumeno::sim
