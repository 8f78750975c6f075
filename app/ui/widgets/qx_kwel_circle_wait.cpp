/*
 * Plays a GIF in a centred label over a white fill. The constructor gives the movie to the label
 * but does not start it, so the picture moves only after startAnimation.
 */
#include "ui/widgets/qx_kwel_circle_wait.h"

#include "ui/widgets/qx_style.h"

#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QVBoxLayout>

QxKwelCircleWait::QxKwelCircleWait(QWidget* parent)
    : QWidget(parent), m_movie(new QMovie(ICON_PREFIX + "qx_loading_new.gif", QByteArray(), this))
{
    auto* layout = new QVBoxLayout(this);
    m_movie->setScaledSize(QxStyle::dpiScaledSize(68, 68));
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setMovie(m_movie);
    layout->addWidget(label, 0, Qt::AlignCenter);
}

QxKwelCircleWait::~QxKwelCircleWait()
{
    m_movie->stop();
    // Deleting the movie here takes it off this widget's list of children, so QObject's clean-up
    // does not delete it again.
    delete m_movie;
}

void QxKwelCircleWait::startAnimation()
{
    m_movie->start();
}

void QxKwelCircleWait::stopAnimation()
{
    m_movie->stop();
}

void QxKwelCircleWait::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), Qt::white);
}
