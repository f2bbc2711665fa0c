// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeferredIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <optional>

namespace p7 {

namespace {

// Copies share the one icon made.
struct Made {
    std::function<QIcon()> make;
    std::optional<QIcon> icon;

    const QIcon& get()
    {
        if (!icon)
            icon = make();
        return *icon;
    }
};

class DeferredEngine : public QIconEngine {
public:
    explicit DeferredEngine(std::shared_ptr<Made> made) : made_(std::move(made)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        made_->get().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made_->get().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return made_->get().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made_->get().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return made_->get().availableSizes(mode, state);
    }
    // Not null, so that the control keeps its room for it; nothing is made to say so.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new DeferredEngine(made_); }
    QString key() const override { return QStringLiteral("p7deferred"); }

private:
    std::shared_ptr<Made> made_;
};

}  // namespace

QIcon DeferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredEngine(std::make_shared<Made>(Made{std::move(make), std::nullopt})));
}

}  // namespace p7
