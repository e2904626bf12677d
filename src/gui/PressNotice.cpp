#include "gui/PressNotice.h"

#include <QAbstractButton>
#include <QLabel>

namespace pensora::gui {

void PressNotice::attach(QAbstractButton* button, QLabel* notice)
{
    QSizePolicy keepsItsLine = notice->sizePolicy();
    keepsItsLine.setRetainSizeWhenHidden(true);
    notice->setSizePolicy(keepsItsLine);
    notice->hide();
    QObject::connect(button, &QAbstractButton::pressed, notice, [notice] {
        notice->show();
        notice->repaint();
    });
    // A release on the button clicks it, and the click shows the notice again for its work.
    QObject::connect(button, &QAbstractButton::released, notice, &QLabel::hide);
}

}  // namespace pensora::gui
