#pragma once
// The About page: privacy notes, the maker's words and the open-source notices.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

class AboutPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QAbstractListModel* licences READ licences_model CONSTANT)
    Q_PROPERTY(bool licences_shown READ licences_shown WRITE set_licences_shown NOTIFY licences_shownChanged)
    Q_PROPERTY(QString credit_text READ credit_text WRITE set_credit_text NOTIFY credit_textChanged)
    Q_PROPERTY(QAbstractListModel* privacy_notes READ privacy_notes_model CONSTANT)
    Q_PROPERTY(QString promo_text READ promo_text WRITE set_promo_text NOTIFY promo_textChanged)
    Q_PROPERTY(QString maker_text READ maker_text WRITE set_maker_text NOTIFY maker_textChanged)
    Q_PROPERTY(QString version_text READ version_text WRITE set_version_text NOTIFY version_textChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static AboutPageData* create(QQmlEngine* engine, QJSEngine*);

    RecordListModel<LicenceSection>& licences() { return licences_; }
    QAbstractListModel* licences_model() { return &licences_; }
    bool licences_shown() const { return licences_shown_; }
    void set_licences_shown(bool value) {
        if (store(licences_shown_, value)) emit licences_shownChanged();
    }
    const QString& credit_text() const { return credit_text_; }
    void set_credit_text(const QString& value) {
        if (store(credit_text_, value)) emit credit_textChanged();
    }
    RecordListModel<std::string>& privacy_notes() { return privacy_notes_; }
    QAbstractListModel* privacy_notes_model() { return &privacy_notes_; }
    const QString& promo_text() const { return promo_text_; }
    void set_promo_text(const QString& value) {
        if (store(promo_text_, value)) emit promo_textChanged();
    }
    const QString& maker_text() const { return maker_text_; }
    void set_maker_text(const QString& value) {
        if (store(maker_text_, value)) emit maker_textChanged();
    }
    const QString& version_text() const { return version_text_; }
    void set_version_text(const QString& value) {
        if (store(version_text_, value)) emit version_textChanged();
    }

signals:
    void licences_shownChanged();
    void credit_textChanged();
    void promo_textChanged();
    void maker_textChanged();
    void version_textChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void show_licences(bool shown);
    void dismiss_promo();
    void toolkit_home_opened();

private:
    RecordListModel<LicenceSection> licences_{this};
    bool licences_shown_ = false;
    QString credit_text_;
    RecordListModel<std::string> privacy_notes_{this};
    QString promo_text_;
    QString maker_text_;
    QString version_text_;
};
