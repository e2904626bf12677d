#include "gui/MatchingControls.h"

#include "gui/EnterKey.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>

namespace pensora::gui {

void MatchingControls::prepare(QComboBox* list, QLineEdit* registerText, const std::function<void()>& lookUp)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    list->setFont(fixed);
    registerText->setFont(fixed);
    // Room for the whole register text: a name of 30 and a code of 15 characters.
    registerText->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(46, 'M')));
    EnterKey::onPress(list, lookUp);
    EnterKey::onPress(list->lineEdit(), lookUp);
}

}  // namespace pensora::gui
