#pragma once

#include <optional>
#include <string>

#include "widgets/forms/desktop.hpp"

namespace reelbox::forms {

/// The input box: a window centred on the screen with the caption `title`, the lines of
/// `prompt` (separated by character 13), one text box, OK and Cancel. Gives the text typed
/// on OK or Enter (empty when nothing was typed), and nothing on Cancel or Esc.
std::optional<std::string> InputBox(Desktop& desktop, const std::string& prompt,
                                    const std::string& title);

/// The forms layer's message box: `text` in a window with the caption `title` and one OK
/// button, answered by Enter, Esc or a click on OK.
void MsgBox(Desktop& desktop, const std::string& text, const std::string& title);

}  // namespace reelbox::forms
