#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes the place of the file manager and the browser for the given schemes while it lives,
// keeping what they were asked to open. With no schemes, the test registers it itself.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList &schemes = {QStringLiteral("file"), QStringLiteral("http"),
                                                      QStringLiteral("https")});
    ~UrlCatcher() override;
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
};
