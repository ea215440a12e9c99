/*
 * The Settings page's and update prompt's state, exposed to QML as one singleton global whose
 * properties the app writes through the setters. Each setter passes the new value to UiGlobal's
 * store and emits that property's NOTIFY signal only when store returns true. The refresh
 * functions can therefore rewrite every property on each pass, and bindings hear only what store
 * reports as changed. User actions travel the other way, through the second block of signals,
 * which carry at most a bool or an int and never a property's new text.
 */
#pragma once
// The Settings page and the update prompt.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

// Declared only for the create signature below.
class QJSEngine;
class QQmlEngine;

// QML obtains this object through create, not by constructing it, so any state set here before the
// engine loads is what the page first shows.
class SettingsPageData : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString settings_note READ settings_note WRITE set_settings_note NOTIFY settings_noteChanged)
    Q_PROPERTY(bool start_with_windows READ start_with_windows WRITE set_start_with_windows NOTIFY start_with_windowsChanged)
    Q_PROPERTY(QString start_with_windows_note READ start_with_windows_note WRITE set_start_with_windows_note NOTIFY start_with_windows_noteChanged)
    Q_PROPERTY(QString data_text READ data_text WRITE set_data_text NOTIFY data_textChanged)
    Q_PROPERTY(QString explorer_menu_note READ explorer_menu_note WRITE set_explorer_menu_note NOTIFY explorer_menu_noteChanged)
    Q_PROPERTY(bool explorer_menu_on READ explorer_menu_on WRITE set_explorer_menu_on NOTIFY explorer_menu_onChanged)
    Q_PROPERTY(QString history_size_text READ history_size_text WRITE set_history_size_text NOTIFY history_size_textChanged)
    Q_PROPERTY(int keep_history_choice READ keep_history_choice WRITE set_keep_history_choice NOTIFY keep_history_choiceChanged)
    Q_PROPERTY(bool keep_running READ keep_running WRITE set_keep_running NOTIFY keep_runningChanged)
    Q_PROPERTY(bool start_with_windows_switchable READ start_with_windows_switchable WRITE set_start_with_windows_switchable NOTIFY start_with_windows_switchableChanged)
    Q_PROPERTY(bool explorer_menu_switchable READ explorer_menu_switchable WRITE set_explorer_menu_switchable NOTIFY explorer_menu_switchableChanged)
    Q_PROPERTY(bool keep_running_switchable READ keep_running_switchable WRITE set_keep_running_switchable NOTIFY keep_running_switchableChanged)
    Q_PROPERTY(QString keep_running_note READ keep_running_note WRITE set_keep_running_note NOTIFY keep_running_noteChanged)
    Q_PROPERTY(bool nerd_out READ nerd_out WRITE set_nerd_out NOTIFY nerd_outChanged)
    Q_PROPERTY(bool nerd_at_start READ nerd_at_start WRITE set_nerd_at_start NOTIFY nerd_at_startChanged)
    Q_PROPERTY(int update_prompt_kind READ update_prompt_kind WRITE set_update_prompt_kind NOTIFY update_prompt_kindChanged)
    Q_PROPERTY(QString update_prompt_body READ update_prompt_body WRITE set_update_prompt_body NOTIFY update_prompt_bodyChanged)
    Q_PROPERTY(QString release_notes_link READ release_notes_link WRITE set_release_notes_link NOTIFY release_notes_linkChanged)
    Q_PROPERTY(QString release_notes READ release_notes WRITE set_release_notes NOTIFY release_notesChanged)
    Q_PROPERTY(QString update_notes_heading READ update_notes_heading WRITE set_update_notes_heading NOTIFY update_notes_headingChanged)
    Q_PROPERTY(bool update_prompt_shown READ update_prompt_shown WRITE set_update_prompt_shown NOTIFY update_prompt_shownChanged)
    Q_PROPERTY(QString update_prompt_title READ update_prompt_title WRITE set_update_prompt_title NOTIFY update_prompt_titleChanged)
    Q_PROPERTY(QString promo_text READ promo_text WRITE set_promo_text NOTIFY promo_textChanged)
    Q_PROPERTY(bool task_manager_replaced READ task_manager_replaced WRITE set_task_manager_replaced NOTIFY task_manager_replacedChanged)
    Q_PROPERTY(bool task_manager_switchable READ task_manager_switchable WRITE set_task_manager_switchable NOTIFY task_manager_switchableChanged)
    Q_PROPERTY(QString task_manager_note READ task_manager_note WRITE set_task_manager_note NOTIFY task_manager_noteChanged)
    Q_PROPERTY(bool look_now_enabled READ look_now_enabled WRITE set_look_now_enabled NOTIFY look_now_enabledChanged)
    Q_PROPERTY(bool update_idle READ update_idle WRITE set_update_idle NOTIFY update_idleChanged)
    Q_PROPERTY(bool updates_available READ updates_available WRITE set_updates_available NOTIFY updates_availableChanged)
    Q_PROPERTY(QString update_status READ update_status WRITE set_update_status NOTIFY update_statusChanged)
    Q_PROPERTY(int updates_mode READ updates_mode WRITE set_updates_mode NOTIFY updates_modeChanged)
    Q_PROPERTY(QString update_look_note READ update_look_note WRITE set_update_look_note NOTIFY update_look_noteChanged)

public:
    using UiGlobal::UiGlobal;
    // The instance of the holder the engine was given (never owned by the engine).
    static SettingsPageData* create(QQmlEngine* engine, QJSEngine*);

    // The getters return the member by reference; a caller that keeps the string past the next
    // set_settings_note must copy it.
    const QString& settings_note() const { return settings_note_; }
    void set_settings_note(const QString& value) {
        if (store(settings_note_, value)) emit settings_noteChanged();
    }
    bool start_with_windows() const { return start_with_windows_; }
    // The app writes this from its own view of the setting. A flip on the page arrives separately
    // as start_with_windows_changed(bool), whose name differs from the NOTIFY signal
    // start_with_windowsChanged only by the underscore and the letter case.
    void set_start_with_windows(bool value) {
        if (store(start_with_windows_, value)) emit start_with_windowsChanged();
    }
    const QString& start_with_windows_note() const { return start_with_windows_note_; }
    void set_start_with_windows_note(const QString& value) {
        // The text beside the start-with-Windows switch; it is independent of start_with_windows,
        // so writing one leaves the other as it was.
        if (store(start_with_windows_note_, value)) emit start_with_windows_noteChanged();
    }
    const QString& data_text() const { return data_text_; }
    void set_data_text(const QString& value) {
        // Set as ready text; nothing here formats it.
        if (store(data_text_, value)) emit data_textChanged();
    }
    const QString& explorer_menu_note() const { return explorer_menu_note_; }
    void set_explorer_menu_note(const QString& value) {
        // Paired with explorer_menu_on below, and written separately from it.
        if (store(explorer_menu_note_, value)) emit explorer_menu_noteChanged();
    }
    bool explorer_menu_on() const { return explorer_menu_on_; }
    void set_explorer_menu_on(bool value) {
        // The page reports a press as explorer_menu_toggled, which carries no value, so the
        // handler cannot learn from the signal which way the switch went.
        if (store(explorer_menu_on_, value)) emit explorer_menu_onChanged();
    }
    const QString& history_size_text() const { return history_size_text_; }
    void set_history_size_text(const QString& value) {
        // A ready-made text; the number behind it is not kept here.
        if (store(history_size_text_, value)) emit history_size_textChanged();
    }
    int keep_history_choice() const { return keep_history_choice_; }
    void set_keep_history_choice(int value) {
        // An int index, written by the app; the page's pick comes back as
        // keep_history_chosen(int), which does not pass through this setter.
        if (store(keep_history_choice_, value)) emit keep_history_choiceChanged();
    }
    bool keep_running() const { return keep_running_; }
    void set_keep_running(bool value) {
        // Paired with keep_running_changed(bool) and with keep_running_switchable and
        // keep_running_note below.
        if (store(keep_running_, value)) emit keep_runningChanged();
    }
    bool start_with_windows_switchable() const { return start_with_windows_switchable_; }
    void set_start_with_windows_switchable(bool value) {
        // Starts true, so the switch is offered until the app's first write says otherwise.
        if (store(start_with_windows_switchable_, value)) emit start_with_windows_switchableChanged();
    }
    bool explorer_menu_switchable() const { return explorer_menu_switchable_; }
    void set_explorer_menu_switchable(bool value) {
        // Starts true, like start_with_windows_switchable.
        if (store(explorer_menu_switchable_, value)) emit explorer_menu_switchableChanged();
    }
    bool keep_running_switchable() const { return keep_running_switchable_; }
    void set_keep_running_switchable(bool value) {
        // Starts true, like the other two switchable flags.
        if (store(keep_running_switchable_, value)) emit keep_running_switchableChanged();
    }
    const QString& keep_running_note() const { return keep_running_note_; }
    void set_keep_running_note(const QString& value) {
        // Written on its own; setting the note does not touch keep_running or
        // keep_running_switchable.
        if (store(keep_running_note_, value)) emit keep_running_noteChanged();
    }
    bool nerd_out() const { return nerd_out_; }
    void set_nerd_out(bool value) {
        // The page's own flip is raised as nerd_out_changed(bool); this setter only carries the
        // app's value back.
        if (store(nerd_out_, value)) emit nerd_outChanged();
    }
    bool nerd_at_start() const { return nerd_at_start_; }
    void set_nerd_at_start(bool value) {
        // Separate from nerd_out: one is the current view, the other is the start-up choice; each
        // has its own bool callback.
        if (store(nerd_at_start_, value)) emit nerd_at_startChanged();
    }
    int update_prompt_kind() const { return update_prompt_kind_; }
    void set_update_prompt_kind(int value) {
        // An int starting at 0; the values are shared with the QML side and are not named here.
        if (store(update_prompt_kind_, value)) emit update_prompt_kindChanged();
    }
    const QString& update_prompt_body() const { return update_prompt_body_; }
    void set_update_prompt_body(const QString& value) {
        // One of the prompt's several texts; each one is written on its own, so a caller must
        // write all the texts it needs together.
        if (store(update_prompt_body_, value)) emit update_prompt_bodyChanged();
    }
    const QString& release_notes_link() const { return release_notes_link_; }
    void set_release_notes_link(const QString& value) {
        // Kept apart from release_notes; the page's release_notes_opened signal carries no
        // address, so its handler must find the link itself.
        if (store(release_notes_link_, value)) emit release_notes_linkChanged();
    }
    const QString& release_notes() const { return release_notes_; }
    void set_release_notes(const QString& value) {
        // The notes text; empty until the app writes it.
        if (store(release_notes_, value)) emit release_notesChanged();
    }
    const QString& update_notes_heading() const { return update_notes_heading_; }
    void set_update_notes_heading(const QString& value) {
        // Heading shown over release_notes.
        if (store(update_notes_heading_, value)) emit update_notes_headingChanged();
    }
    bool update_prompt_shown() const { return update_prompt_shown_; }
    void set_update_prompt_shown(bool value) {
        // Starts false; the prompt's answers come back as update_accepted, update_later or
        // update_skipped, none of which writes this flag.
        if (store(update_prompt_shown_, value)) emit update_prompt_shownChanged();
    }
    const QString& update_prompt_title() const { return update_prompt_title_; }
    void set_update_prompt_title(const QString& value) {
        // Title of the prompt, written separately from update_prompt_body.
        if (store(update_prompt_title_, value)) emit update_prompt_titleChanged();
    }
    const QString& promo_text() const { return promo_text_; }
    void set_promo_text(const QString& value) {
        // Set by the app; the page's dismiss_promo carries nothing, and clearing this text is left
        // to the handler.
        if (store(promo_text_, value)) emit promo_textChanged();
    }
    bool task_manager_replaced() const { return task_manager_replaced_; }
    void set_task_manager_replaced(bool value) {
        // Raised from the page as task_manager_toggled, which carries no value, like
        // explorer_menu_toggled.
        if (store(task_manager_replaced_, value)) emit task_manager_replacedChanged();
    }
    bool task_manager_switchable() const { return task_manager_switchable_; }
    void set_task_manager_switchable(bool value) {
        // Unlike the other switchable flags, this one starts false, so the Task Manager switch is
        // off until the app enables it.
        if (store(task_manager_switchable_, value)) emit task_manager_switchableChanged();
    }
    const QString& task_manager_note() const { return task_manager_note_; }
    void set_task_manager_note(const QString& value) {
        // The Task Manager switch's text, written separately from the two flags above.
        if (store(task_manager_note_, value)) emit task_manager_noteChanged();
    }
    bool update_idle() const { return update_idle_; }
    void set_update_idle(bool value) {
        // Declared after look_now_enabled in the property list but stored on its own; the two
        // flags are never derived from each other here.
        if (store(update_idle_, value)) emit update_idleChanged();
    }
    bool look_now_enabled() const { return look_now_enabled_; }
    void set_look_now_enabled(bool value) {
        // Starts false; the page's press is raised as look_now.
        if (store(look_now_enabled_, value)) emit look_now_enabledChanged();
    }
    bool updates_available() const { return updates_available_; }
    void set_updates_available(bool value) {
        // Starts false until the app writes it.
        if (store(updates_available_, value)) emit updates_availableChanged();
    }
    const QString& update_status() const { return update_status_; }
    void set_update_status(const QString& value) {
        // Free text from the app.
        if (store(update_status_, value)) emit update_statusChanged();
    }
    int updates_mode() const { return updates_mode_; }
    void set_updates_mode(int value) {
        // Starts at 1, unlike the other ints; the page's pick arrives as updates_mode_chosen(int).
        if (store(updates_mode_, value)) emit updates_modeChanged();
    }
    const QString& update_look_note() const { return update_look_note_; }
    void set_update_look_note(const QString& value) {
        // The last of the updates section's texts.
        if (store(update_look_note_, value)) emit update_look_noteChanged();
    }

signals:
    // NOTIFY signals, raised only from the setters above. Their order here does not follow the
    // property list: settings_noteChanged comes near the end.
    void start_with_windowsChanged();
    void start_with_windows_noteChanged();
    void data_textChanged();
    void explorer_menu_noteChanged();
    void explorer_menu_onChanged();
    void history_size_textChanged();
    void keep_history_choiceChanged();
    void keep_runningChanged();
    void start_with_windows_switchableChanged();
    void explorer_menu_switchableChanged();
    void keep_running_switchableChanged();
    void keep_running_noteChanged();
    void nerd_outChanged();
    void nerd_at_startChanged();
    void update_prompt_kindChanged();
    void update_prompt_bodyChanged();
    void release_notes_linkChanged();
    void release_notesChanged();
    void update_notes_headingChanged();
    void update_prompt_shownChanged();
    void update_prompt_titleChanged();
    void promo_textChanged();
    void task_manager_replacedChanged();
    void task_manager_switchableChanged();
    void task_manager_noteChanged();
    void settings_noteChanged();
    void look_now_enabledChanged();
    void update_idleChanged();
    void updates_availableChanged();
    void update_statusChanged();
    void updates_modeChanged();
    void update_look_noteChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void start_with_windows_changed(bool on);
    // Both toggles carry no value; every other switch callback passes the new bool.
    void explorer_menu_toggled();
    // The same int encoding as keep_history_choice.
    void keep_history_chosen(int choice);
    void keep_running_changed(bool on);
    // No argument; the page can raise it whatever look_now_enabled holds, since the flag is not
    // checked here.
    void look_now();
    void nerd_at_start_changed(bool on);
    void nerd_out_changed(bool on);
    // The update prompt's three answers, one signal each, with no argument.
    void update_accepted();
    void update_later();
    void update_skipped();
    void release_notes_opened();
    // No argument; promo_text stays as it is until the app writes it.
    void dismiss_promo();
    void task_manager_toggled();
    void updates_mode_chosen(int mode);
    // No folder is passed; the folder to open comes from the app's side.
    void open_folder_clicked();

private:
    // Defaults until the app's first write: switches off, texts empty, ints 0.
    bool start_with_windows_ = false;
    QString start_with_windows_note_;
    QString data_text_;
    QString explorer_menu_note_;
    bool explorer_menu_on_ = false;
    QString history_size_text_;
    int keep_history_choice_ = 0;
    bool keep_running_ = false;
    // The three switchable flags start true, so a page built before the first refresh shows these
    // switches as usable.
    bool start_with_windows_switchable_ = true;
    bool explorer_menu_switchable_ = true;
    bool keep_running_switchable_ = true;
    QString keep_running_note_;
    bool nerd_out_ = false;
    bool nerd_at_start_ = false;
    int update_prompt_kind_ = 0;
    QString update_prompt_body_;
    QString release_notes_link_;
    QString release_notes_;
    QString update_notes_heading_;
    bool update_prompt_shown_ = false;
    QString update_prompt_title_;
    QString promo_text_;
    bool task_manager_replaced_ = false;
    // Starts false, unlike the three switchable flags above.
    bool task_manager_switchable_ = false;
    QString task_manager_note_;
    QString settings_note_;
    bool look_now_enabled_ = false;
    bool update_idle_ = false;
    bool updates_available_ = false;
    QString update_status_;
    // 1, the only non-zero int default.
    int updates_mode_ = 1;
    QString update_look_note_;
};
