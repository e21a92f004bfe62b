/*
 * Shows a modal dialog built from a template with GTK and reports to a procedure through
 * Win32-style messages. DialogBox creates the widgets, sends WM_INITDIALOG and then runs the GTK
 * loop until EndDialog marks the shared DialogRecord as ended. Clicks, Enter and Escape reach the
 * procedure as WM_COMMAND, and closing the window as WM_CLOSE. The record lives on DialogBox's
 * stack, so a handle must not be used after it returns. The helpers for combo and check boxes find
 * their widget by id and change nothing when it is absent or of another type.
 */
#include "platform/DialogBox.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "platform/FilePath.h"

namespace platform {

// The state of one running dialog, which a DialogHandle points to. The widgets in controls belong
// to the window and go with it.
struct DialogRecord {
    GtkWidget* window = nullptr;
    DialogProcedure procedure = nullptr;
    std::map<int, GtkWidget*> controls;
    bool ended = false;
    int result = 0;
    // True until WM_INITDIALOG has been handled. Setting a check box there emits "toggled", which
    // must not reach the procedure as a user's click.
    bool initialising = true;
};

namespace {

const char* const kDialogStyle =
    "* { font-family: \"Liberation Sans\", sans-serif; font-size: 8pt; }"
    "button { padding: 0px 4px; min-height: 0px; }"
    "combobox button { padding: 0px 4px; min-height: 0px; }"
    "checkbutton { padding: 0px; }"
    "checkbutton check { min-width: 12px; min-height: 12px; margin: 0px 4px 0px 0px; }";

LResult Send(DialogRecord* dialog, unsigned message, WParam wParam, LParam lParam) {
    return dialog->procedure ? dialog->procedure(dialog, message, wParam, lParam) : 0;
}

GtkWidget* Control(DialogHandle dialog, int id) {
    if (!dialog) return nullptr;
    auto found = dialog->controls.find(id);
    return found == dialog->controls.end() ? nullptr : found->second;
}

// The data handed to a button's signal. GTK keeps only its address, so it must neither move nor
// die while the widget lives.
struct Click {
    DialogRecord* dialog;
    int id;
};

void OnClicked(GtkWidget*, gpointer data) {
    auto* click = static_cast<Click*>(data);
    if (click->dialog->initialising || click->dialog->ended) return;
    // The id travels in the low 16 bits and the high word stays 0, which is the Win32 notification
    // code for a click. An id of -1 arrives as 65535.
    Send(click->dialog, WM_COMMAND, static_cast<WParam>(click->id & 0xFFFF), 0);
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* dialog = static_cast<DialogRecord*>(data);
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        // Enter means IDOK whichever control has the focus. Returning TRUE stops GTK from also
        // activating the focused button, while other keys return FALSE and keep their normal
        // effect, such as Tab moving the focus.
        Send(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    case GDK_KEY_Escape:
        Send(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    Send(static_cast<DialogRecord*>(data), WM_CLOSE, 0, 0);
    // TRUE keeps GTK from destroying the window itself.
    return TRUE;  // the procedure decides through EndDialog
}

// Without a file, or with one that cannot be loaded, the result is an empty frame of the same
// size, so the layout holds.
GtkWidget* MakePicture(const char* file, int width, int height) {
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    gtk_widget_set_size_request(frame, width, height);
    if (file) {
        std::string path = NativePath(file);
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        if (pixbuf) {
            GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
            // The image has its own reference, so the one from loading is released here.
            g_object_unref(pixbuf);
            gtk_container_add(GTK_CONTAINER(frame), image);
        }
    }
    return frame;
}

}  // namespace

// Scales by 3/2 and rounds to nearest for units of 0 or more: 7 units are 10.5, giving 11 pixels.
int DialogUnitsToPixelsX(int units) { return (units * 3 + 1) / 2; }
// Scales by 13/8 in the same way: 14 units are 22.75, giving 23 pixels.
int DialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

int DialogBox(const DialogTemplate& dialogTemplate, DialogProcedure procedure) {
    // Without a usable display no window is made, the procedure is never called and the result is
    // -1.
    if (!gtk_init_check(nullptr, nullptr)) return -1;

    DialogRecord dialog;
    dialog.procedure = procedure;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    dialog.window = window;
    gtk_window_set_title(GTK_WINDOW(window), dialogTemplate.caption ? dialogTemplate.caption : "");
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);

    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, kDialogStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(style),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);

    GtkWidget* area = gtk_fixed_new();
    gtk_widget_set_size_request(area, DialogUnitsToPixelsX(dialogTemplate.width),
                                DialogUnitsToPixelsY(dialogTemplate.height));
    gtk_container_add(GTK_CONTAINER(window), area);

    GList* focusChain = nullptr;
    GtkWidget* firstFocus = nullptr;
    // Sized in full before the loop because the signals keep pointers to its elements, and growing
    // it later would move them.
    std::vector<Click> clicks(static_cast<size_t>(dialogTemplate.controlCount > 0 ? dialogTemplate.controlCount : 0));
    for (int i = 0; i < dialogTemplate.controlCount; ++i) {
        const DialogControl& control = dialogTemplate.controls[i];
        const int x = DialogUnitsToPixelsX(control.x), y = DialogUnitsToPixelsY(control.y);
        const int width = DialogUnitsToPixelsX(control.width);
        int height = DialogUnitsToPixelsY(control.height);
        GtkWidget* widget = nullptr;
        bool focusable = true;
        clicks[static_cast<size_t>(i)] = {&dialog, control.id};
        switch (control.kind) {
        case ControlKind::DefaultButton:
        case ControlKind::Button:
            widget = gtk_button_new_with_label(control.text ? control.text : "");
            g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &clicks[static_cast<size_t>(i)]);
            if (control.kind == ControlKind::DefaultButton) {
                gtk_widget_set_can_default(widget, TRUE);
                gtk_window_set_default(GTK_WINDOW(window), widget);
            }
            break;
        case ControlKind::CheckBox:
            widget = gtk_check_button_new_with_label(control.text ? control.text : "");
            g_signal_connect(widget, "toggled", G_CALLBACK(OnClicked), &clicks[static_cast<size_t>(i)]);
            break;
        case ControlKind::ComboBox:
            widget = gtk_combo_box_text_new();
            // The template's height includes the drop-down list; the closed box is one line.
            height = DialogUnitsToPixelsY(14);
            break;
        case ControlKind::Label:
            widget = gtk_label_new(control.text ? control.text : "");
            gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
            gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
            focusable = false;
            break;
        case ControlKind::Picture:
            widget = MakePicture(control.text, width, height);
            focusable = false;
            break;
        }
        gtk_widget_set_size_request(widget, width, height);
        gtk_fixed_put(GTK_FIXED(area), widget, x, y);
        // Controls with id -1 cannot be looked up, so any number may share it. With another
        // repeated id the last control wins.
        if (control.id != -1) dialog.controls[control.id] = widget;
        if (focusable) {
            focusChain = g_list_append(focusChain, widget);
            if (!firstFocus) firstFocus = widget;
        }
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Makes Tab follow the template's order, leaving out labels and pictures.
    gtk_container_set_focus_chain(GTK_CONTAINER(area), focusChain);
#pragma GCC diagnostic pop
    // Frees only the list, of which GTK has taken its own copy; the widgets stay.
    g_list_free(focusChain);

    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), &dialog);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &dialog);

    // Sent before the window is shown, so the procedure can fill the controls unseen. If it calls
    // EndDialog here, the window never appears.
    Send(&dialog, WM_INITDIALOG, 0, 0);
    dialog.initialising = false;
    if (!dialog.ended) {
        gtk_widget_show_all(window);
        if (firstFocus) gtk_widget_grab_focus(firstFocus);
        gtk_window_present(GTK_WINDOW(window));
        while (!dialog.ended) gtk_main_iteration_do(TRUE);
    }
    // Must happen while dialog and clicks still exist, since the signal handlers point to both.
    // Draining the events lets the window vanish before the caller goes on.
    gtk_widget_destroy(window);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return dialog.result;
}

void AddComboString(DialogHandle dialog, int id, const char* text) {
    // A null text is added as an empty entry, so the indices of later entries still match the
    // calls.
    if (GtkWidget* combo = Control(dialog, id); combo && GTK_IS_COMBO_BOX_TEXT(combo))
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), text ? text : "");
}

void SetComboSelection(DialogHandle dialog, int id, int index) {
    GtkWidget* combo = Control(dialog, id);
    if (!combo || !GTK_IS_COMBO_BOX(combo)) return;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    int count = model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
    // An index outside the list clears the selection: with 3 entries, index 3 becomes -1.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), index >= 0 && index < count ? index : -1);
}

int ComboSelection(DialogHandle dialog, int id) {
    GtkWidget* combo = Control(dialog, id);
    if (!combo || !GTK_IS_COMBO_BOX(combo)) return -1;
    // Gives -1 when nothing is selected as well as when there is no such combo box.
    return gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
}

// A change of state emits "toggled", so once the dialog is initialised the procedure receives
// WM_COMMAND for it as for a click.
void CheckDialogButton(DialogHandle dialog, int id, bool checked) {
    if (GtkWidget* box = Control(dialog, id); box && GTK_IS_TOGGLE_BUTTON(box))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), checked ? TRUE : FALSE);
}

bool IsDialogButtonChecked(DialogHandle dialog, int id) {
    GtkWidget* box = Control(dialog, id);
    return box && GTK_IS_TOGGLE_BUTTON(box) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box));
}

// Only records the result; the window stays until control returns to DialogBox's loop. A further
// call before then replaces the result.
void EndDialog(DialogHandle dialog, int result) {
    if (!dialog) return;
    dialog->result = result;
    dialog->ended = true;
}

}  // namespace platform
