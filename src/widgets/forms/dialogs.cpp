#include "widgets/forms/dialogs.hpp"

#include <algorithm>
#include <vector>

#include "widgets/forms/controls.hpp"
#include "widgets/forms/form.hpp"

namespace reelbox::forms {
namespace {

std::vector<std::string> PromptLines(const std::string& prompt) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = prompt.find('\r', start);
    lines.push_back(
        prompt.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

void Centre(Form& form) {
  form.SetLeft((form.ScreenColumns() - form.Columns()) / 2);
  form.SetTop((form.ScreenRows() - form.Rows()) / 2);
}

}  // namespace

std::optional<std::string> InputBox(Desktop& desktop, const std::string& prompt,
                                    const std::string& title) {
  const std::vector<std::string> lines = PromptLines(prompt);
  const int count = static_cast<int>(lines.size());
  const int box_row = std::max(count + 2, 4);
  FormTemplate t{title, std::max(box_row + 6, 10), 54, {}, "OK", "Cancel"};
  t.controls.push_back({"Text", ControlKind::kTextBox, box_row, 2, 3, 38, 0, ""});
  t.controls.push_back({"OK", ControlKind::kCommandButton, 1, 42, 3, 8, 1, "OK"});
  t.controls.push_back({"Cancel", ControlKind::kCommandButton, 4, 42, 3, 8, 2, "Cancel"});
  for (int i = 0; i < count; ++i) {
    t.controls.push_back({"Prompt" + std::to_string(i + 1), ControlKind::kLabel, 1 + i, 2, 1, 38,
                          3 + i, lines[static_cast<std::size_t>(i)]});
  }
  Form form(desktop, t);
  Centre(form);
  std::optional<std::string> answer;
  form.Get<CommandButton>("OK").on_click = [&] {
    answer = form.Get<TextBox>("Text").Text();
    form.Unload();
  };
  form.Get<CommandButton>("Cancel").on_click = [&] {
    answer.reset();
    form.Unload();
  };
  form.Show();
  return answer;
}

void MsgBox(Desktop& desktop, const std::string& text, const std::string& title) {
  const int longest = desktop.ScreenColumns() - 4;
  const int width =
      std::clamp(std::max(static_cast<int>(text.size()) + 8, static_cast<int>(title.size()) + 10),
                 24, longest);
  const int inner = width - 2;
  const int pad = std::max(0, (inner - static_cast<int>(text.size())) / 2);
  FormTemplate t{title, 9, width, {}, "OK", "OK"};
  t.controls.push_back({"Text", ControlKind::kLabel, 1, 0, 1, inner, 0,
                        std::string(static_cast<std::size_t>(pad), ' ') + text});
  t.controls.push_back({"OK", ControlKind::kCommandButton, 3, (inner - 8) / 2, 3, 8, 1, "OK"});
  Form form(desktop, t);
  Centre(form);
  form.Get<CommandButton>("OK").on_click = [&] { form.Unload(); };
  form.Show();
}

}  // namespace reelbox::forms
