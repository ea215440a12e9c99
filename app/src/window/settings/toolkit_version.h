#pragma once
// The version of Qt the window runs on, for the About page's toolkit badge.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ToolkitVersion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    using QObject::QObject;
    QString text() const { return QString::fromLatin1(qVersion()); }
};
