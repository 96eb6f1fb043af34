/*
 * Builds a Qt dialog from a numbered template and gives it a small window layer: controls looked
 * up by id, text get/set, messages, numbered timers and end codes. The constructor picks the
 * template's font, derives the dialog base units from it, and sizes the window and every control
 * in those units through MapDialogRect. Button and link clicks are routed to OnOK, OnCancel or
 * OnCommand, and Qt's accept and reject go the same way. DoModal calls OnInitDialog before exec,
 * so a subclass can end the dialog before it is shown.
 */
#include "app/wizard/CDialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "app/wizard/CLinkCtrl.h"
#include "app/wizard/CStaticEx.h"
#include "app/wizard/DialogTemplate.h"
#include "app/wizard/Prompts.h"
#include "app/wizard/WinText.h"

namespace app::wizard {
namespace {

// Computes value * numerator / denominator in 64 bits so the product cannot overflow int, rounding
// half away from zero. For example, 10 * 7 / 4 gives (70 + 2) / 4 = 18, and -10 * 7 / 4 gives (-70
// - 2) / 4 = -18.
int MulDiv(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

QFont TemplateFont(const std::string& face, int pointSize) {
    QFont font;
    // The templates name the original platform's dialog fonts; they map onto an installed
    // face that also has the Chinese glyphs.
    font.setFamilies({QString::fromStdString(face), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    font.setPointSize(pointSize);
    return font;
}

QSize DialogBaseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    // The 52 letters measure twice the average width per 26, and (w + 1) / 2 rounds that to the
    // nearest pixel. For example, width 390 gives 390 / 26 = 15, then (15 + 1) / 2 = 8.
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), templateId_(templateId) {
    const DialogTemplate& dlg = FindDialogTemplate(templateId);
    // The font must be set and the base units computed before MapDialogRect, which sizes the
    // window below and every control in BuildControls.
    dialogFont_ = TemplateFont(dlg.fontFace, dlg.pointSize);
    baseUnits_ = DialogBaseUnits(dialogFont_);
    setFont(dialogFont_);
    // Page templates become plain child widgets that their parent may resize, while top-level
    // dialogs keep the template's fixed size.
    if (dlg.flags & kChild) {
        setWindowFlags(Qt::Widget);
    } else {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    }
    QSize size = MapDialogRect(QRect(0, 0, dlg.cx, dlg.cy)).size();
    if (dlg.flags & kChild) {
        resize(size);
    } else {
        setFixedSize(size);
    }
    setWindowTitle(ToQt(dlg.caption));
    BuildControls(dlg);
}

CDialog::~CDialog() = default;

void CDialog::BuildControls(const DialogTemplate& dlg) {
    for (const ControlTemplate& c : dlg.controls) {
        QWidget* w = nullptr;
        QString text = ToQtLines(c.text);
        switch (c.kind) {
            case Kind::PushButton: {
                auto* button = new QPushButton(text, this);
                // Without this, a focused button would become the dialog's default button for
                // Enter.
                button->setAutoDefault(false);
                int id = c.id;
                // The id is copied into the lambda because the template entry is only read here.
                connect(button, &QPushButton::clicked, this, [this, id] {
                    if (id == IDOK) {
                        OnOK();
                    } else if (id == IDCANCEL) {
                        OnCancel();
                    } else {
                        OnCommand(id);
                    }
                });
                w = button;
                break;
            }
            case Kind::Text: {
                auto* label = new CStaticEx(this);
                label->setText(text);
                w = label;
                break;
            }
            case Kind::EtchedHorz: {
                auto* line = new QFrame(this);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                w = line;
                break;
            }
            case Kind::WhiteRect: {
                auto* rect = new QWidget(this);
                QPalette pal = rect->palette();
                pal.setColor(QPalette::Window, Qt::white);
                rect->setPalette(pal);
                rect->setAutoFillBackground(true);
                w = rect;
                break;
            }
            case Kind::GroupBox: w = new QGroupBox(text, this); break;
            case Kind::Edit: {
                auto* edit = new QLineEdit(text, this);
                edit->setReadOnly(c.flags & kReadOnly);
                w = edit;
                break;
            }
            case Kind::ListBox: {
                auto* list = new QListWidget(this);
                list->setSelectionMode(QAbstractItemView::NoSelection);
                list->setSortingEnabled(false);
                list->setFocusPolicy(Qt::NoFocus);
                w = list;
                break;
            }
            case Kind::Progress: {
                auto* bar = new QProgressBar(this);
                bar->setTextVisible(false);
                w = bar;
                break;
            }
            case Kind::Link: {
                auto* link = new CLinkCtrl(this);
                link->SetWindowText(c.text);
                int id = c.id;
                connect(link, &CLinkCtrl::clicked, this, [this, id] { OnCommand(id); });
                w = link;
                break;
            }
            // The template's own dialog entry is not a control; skipping it also keeps w from
            // being used while null, since every other case sets it.
            case Kind::Dialog: continue;
        }
        w->setGeometry(MapDialogRect(QRect(c.x, c.y, c.cx, c.cy)));
        w->setEnabled(!(c.flags & kDisabled));
        w->setVisible(!(c.flags & kHidden));
        w->setObjectName(QStringLiteral("id%1").arg(c.id));
        // A repeated id replaces the earlier map entry, but the earlier widget stays on the dialog
        // as a child.
        controls_[c.id] = w;
    }
}

QRect CDialog::MapDialogRect(const QRect& units) const {
    int bx = baseUnits_.width(), by = baseUnits_.height();
    // Horizontal values use a quarter of the base width and vertical ones an eighth of the base
    // height. With base units 7 x 16, the rect (10, 20, 50, 14) becomes (18, 40, 88, 28).
    return QRect(MulDiv(units.x(), bx, 4), MulDiv(units.y(), by, 8), MulDiv(units.width(), bx, 4),
                 MulDiv(units.height(), by, 8));
}

int CDialog::DoModal() {
    setModal(true);
    // Cleared here so that an EndDialog from an earlier run does not end this one.
    ending_ = false;
    OnInitDialog();
    // EndDialog during OnInitDialog only records the result, because the dialog is not yet
    // visible; in that case exec is skipped.
    if (ending_) return endResult_;
    int result = exec();
    // If EndDialog was called, its code wins over what exec returned.
    return ending_ ? endResult_ : result;
}

void CDialog::Create() { OnInitDialog(); }

void CDialog::EndDialog(int result) {
    ending_ = true;
    endResult_ = result;
    // done() is called only for a shown dialog; otherwise DoModal picks up the recorded result.
    if (isVisible()) QDialog::done(result);
}

QWidget* CDialog::GetDlgItem(int id) const {
    auto it = controls_.find(id);
    // The QPointer yields null once the widget has been deleted, as does an unknown id.
    return it == controls_.end() ? nullptr : it->second.data();
}

std::wstring CDialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    // QLabel comes first and also covers both label subclasses; list boxes, progress bars and
    // missing ids give an empty string.
    if (auto* label = qobject_cast<QLabel*>(w)) return FromQt(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return FromQt(edit->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return FromQt(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) return FromQt(group->title());
    return {};
}

void CDialog::SetDlgItemText(int id, std::wstring_view text) {
    QWidget* w = GetDlgItem(id);
    // Each label subclass converts its own text, so these checks precede the general QLabel-free
    // cases.
    if (auto* link = qobject_cast<CLinkCtrl*>(w)) {
        link->SetWindowText(text);
    } else if (auto* label = qobject_cast<CStaticEx*>(w)) {
        label->SetWindowText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(ToQt(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(ToQt(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(ToQt(text));
    }
}

std::wstring CDialog::GetWindowText() const { return FromQt(windowTitle()); }
void CDialog::SetWindowText(std::wstring_view text) { setWindowTitle(ToQt(text)); }

intptr_t CDialog::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (QThread::currentThread() == thread()) return WindowProc(message, wParam, lParam);
    intptr_t result = 0;
    // The blocking connection makes the caller wait for the window thread, which keeps the
    // reference to result valid until it has been written.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam, &result] { result = WindowProc(message, wParam, lParam); },
        Qt::BlockingQueuedConnection);
    return result;
}

void CDialog::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // The call is always queued, even on the window thread, so a pointer passed in lParam must
    // stay valid until the handler runs.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { WindowProc(message, wParam, lParam); }, Qt::QueuedConnection);
}

intptr_t CDialog::WindowProc(unsigned, uintptr_t, intptr_t) { return 0; }

void CDialog::SetTimer(int id, int periodMs, std::function<void(int)> procedure) {
    // Restarting a timer first removes the old one, so each id has at most one QTimer.
    KillTimer(id);
    // The timer is parented to the dialog, so any that are never killed are deleted with it.
    auto* timer = new QTimer(this);
    timer->setInterval(periodMs);
    connect(timer, &QTimer::timeout, this, [this, id, procedure = std::move(procedure)] {
        if (procedure) {
            procedure(id);
        } else {
            OnTimer(id);
        }
    });
    timers_[id] = timer;
    timer->start();
}

void CDialog::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();  // it may be the timer whose procedure is running
    timers_.erase(it);
}

bool CDialog::HasTimer(int id) const { return timers_.count(id) != 0; }

void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    OnSize();
}

// Enter, Esc and closing the window reach QDialog's accept and reject; routing these into OnOK and
// OnCancel lets pages override them.
void CDialog::accept() { OnOK(); }
void CDialog::reject() { OnCancel(); }

}  // namespace app::wizard
