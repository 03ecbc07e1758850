#pragma once
// The message-box version of the prompts and the wait cursor: the windows layer.

#include "platform/prompts/prompts.h"

namespace qv {

// QMessageBox, parented to the active window.
class QtPrompts : public Prompts {
public:
    void message(const QString& text) override;
    Answer confirm(const QString& text, Buttons buttons = YesNo) override;
};

// Makes QtPrompts the default prompts and the wait cursor the busy indication. The program
// calls it once after creating its QApplication.
void installWidgetPrompts();

}  // namespace qv
