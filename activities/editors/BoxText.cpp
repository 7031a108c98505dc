#include "BoxText.h"

#include <QTextEdit>

// A box first empties its document and then takes the new text. Where its scroll bar shows only as
// needed, the bar goes for the empty document and comes back for a long text, and each change of
// the width left for the text lays the whole text out again: three layouts of it in all. Held
// shown for the write, the bar leaves the width as it is; given back its policy, it goes only for a
// text that fits, whose layout is short.
void BoxText::replace(QTextEdit& box, const QString& text) {
    const Qt::ScrollBarPolicy policy = box.verticalScrollBarPolicy();
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.setPlainText(text);
    box.setVerticalScrollBarPolicy(policy);
}
