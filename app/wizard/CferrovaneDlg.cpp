#include "app/wizard/CferrovaneDlg.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "app/RunLog.h"
#include "app/RunOptions.h"
#include "app/Strings.h"
#include "app/WizardMessages.h"
#include "app/progress/RunLock.h"
#include "app/progress/RunReport.h"
#include "app/wizard/CLinkCtrl.h"
#include "app/wizard/CStaticEx.h"
#include "app/wizard/CWizardProgressDlg.h"
#include "app/wizard/CWizardStartDlg.h"
#include "app/wizard/Prompts.h"
#include "app/wizard/WinText.h"
#include "app/wizard/WizardResources.h"
#include "log/Log.h"
#include "platform/Clock.h"
#include "platform/Rights.h"
#include "services/ServiceFunctions.h"
#include "services/vxServiceProc.h"
#include "text/PathText.h"

namespace app::wizard {
namespace {

constexpr int kNextId = 1000;
constexpr int kCancelId = IDCANCEL;
constexpr int kLowerLineId = 1003;
constexpr int kMakerId = 1004;
constexpr int kUpperLineId = 1005;
constexpr int kHeaderId = 1006;
constexpr int kTitleId = 1007;
constexpr int kDescriptionId = 1008;
constexpr int kLinkId = 1015;
constexpr int kBannerId = 0xFFFF;

constexpr wchar_t kNotInstalled[] = L"未检测到Tarvolt2018版服务，无法继续转换数据。\r\n点击[确定]退出。";
constexpr wchar_t kFinish[] = L"完成";
constexpr wchar_t kNeedsAdministrator[] =
    L"转换数据需要停止Tarvolt服务并改写其数据库，必须以管理员身份运行。\r\n"
    L"请从应用程序菜单启动本工具（将询问管理员密码），或使用 pkexec ferrovane。\r\n点击[确定]退出。";

bool Installed(const wchar_t* service) {
    try {
        return services::IsServiceInstalled(service, *ServiceControlFor(CurrentRunOptions()));
    } catch (...) {
        return false;
    }
}

// Right and bottom edges as the original platform's rectangles have them: one past the last pixel.
int Right(const QWidget* w) { return w->x() + w->width(); }
int Bottom(const QWidget* w) { return w->y() + w->height(); }

}  // namespace

CferrovaneDlg::CferrovaneDlg(QWidget* parent) : CDialog(102, parent), icon_(LoadAppIcon()) {}

CferrovaneDlg::~CferrovaneDlg() {
    // The page goes first, while the windows its jobs report to still exist.
    page_.reset();
}

bool CferrovaneDlg::OnInitDialog() {
    setWindowIcon(icon_);
    SetWindowText(LoadString(IDS_APP_CAPTION));
    SetDlgItemText(kMakerId, LoadString(IDS_MAKER_LABEL));

    auto* title = Item<CStaticEx>(kTitleId);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    SetDlgItemText(kTitleId, LoadString(IDS_START_TITLE));
    SetDlgItemText(kDescriptionId, LoadString(IDS_START_DESCRIPTION));

    auto start = std::make_shared<CWizardStartDlg>(this);
    page_ = start;
    start->Create();
    start->show();
    LayoutPage();
    ApplyColours();

    // The system's services answer a caller without rights only with "access denied", at
    // the first stop; say so now. A service table (-services=) needs only its file.
    if (CurrentRunOptions().serviceTable.empty() && !platform::HasAdministratorRights()) {
        CurrentPrompts().MessageBox(this, kNeedsAdministrator, LoadString(IDS_APP_CAPTION), MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return true;
    }
    if (!Installed(L"vxserver64") && !Installed(L"vxserver")) {
        CurrentPrompts().MessageBox(this, kNotInstalled, LoadString(IDS_APP_CAPTION), MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
    }
    return true;
}

void CferrovaneDlg::LayoutPage() {
    const QRect client = rect();
    const int L = client.left(), T = client.top(), R = L + client.width();
    QWidget* header = GetDlgItem(kHeaderId);
    auto* title = Item<CStaticEx>(kTitleId);
    auto* description = Item<CStaticEx>(kDescriptionId);
    QWidget* upperLine = GetDlgItem(kUpperLineId);
    QWidget* lowerLine = GetDlgItem(kLowerLineId);
    auto* maker = Item<CStaticEx>(kMakerId);
    QWidget* next = GetDlgItem(kNextId);
    QWidget* cancel = GetDlgItem(kCancelId);

    header->setGeometry(L, T, R - L, header->height());
    title->AutoSize();
    title->setGeometry(L + 10, T, title->width() + title->width() / 2, title->height());
    description->AutoSize();
    description->move(L + 20, description->y());
    upperLine->setGeometry(L, upperLine->y(), R - L + 1, upperLine->height());
    lowerLine->setGeometry(L + 20, lowerLine->y(), (R - 20) - (L + 20), lowerLine->height());
    maker->AutoSize();
    maker->move(L + 20, maker->y());
    if (page_) {
        const int top = Bottom(upperLine) + 1;
        const int bottom = maker->y() - 1;
        page_->setGeometry(L + 20, top, (R - 20) - (L + 20), bottom - top);
    }
    cancel->move(R - 25 - cancel->width(), cancel->y());
    next->move(cancel->x() - 5 - next->width(), cancel->y());
    // The maker's label sits on the lower line; it goes on top with the dialog's own
    // background, so the line runs on beside the label instead of striking through it.
    lowerLine->raise();
    upperLine->raise();
    maker->setAutoFillBackground(true);
    maker->raise();
}

void CferrovaneDlg::OnCommand(int id) {
    if (id == kNextId) {
        OnNext();
    } else if (id == kLinkId) {
        OnLogLink();
    }
}

void CferrovaneDlg::OnNext() {
    if (pageId_ != kStartPage) {
        // The run has halted and enabled Next: it leads to the failure page.
        PostMessage(WM_WIZARD_FINISHED, 0, 0);
        return;
    }
    const std::wstring caption = GetWindowText();
    wchar_t buffer[kSourceBufferChars] = {};
    intptr_t copied = 0;
    if (page_) copied = page_->SendMessage(WM_WIZARD_GET_SOURCE, kSourceBufferChars, reinterpret_cast<intptr_t>(buffer));
    if (copied < 1 || buffer[0] == L'\0') return;
    // One run at a time per installation: asked before the confirmation, so that the operator
    // learns of another run before confirming. Held until the wizard ends, when the services
    // have started again.
    if (!installationLock_.Held()) {
        const services::vxServiceProc detected(ServiceControlFor(CurrentRunOptions()), platform::SystemClock());
        const std::filesystem::path folder = progress::ConfigFolderOf(detected.installFolder);
        installationLock_ = progress::LockInstallation(folder, platform::InstallationLock::Mode::Exclusive);
        if (installationLock_.GetStatus() == platform::InstallationLock::Status::Busy) {
            logging::warn("'{}' is locked by another run (process {}); this run is refused.",
                          text::PathToUtf8(folder), installationLock_.HolderPid());
            CurrentPrompts().MessageBox(this, progress::InstallationBusyText(installationLock_), caption,
                                        MB_OK | MB_ICONWARNING);
            return;
        }
        if (!installationLock_.Held() && !folder.empty())
            logging::warn("cannot lock '{}': {}; the run goes on without the lock.", text::PathToUtf8(folder),
                          installationLock_.Error());
    }
    if (CurrentPrompts().MessageBox(this, LoadString(IDS_CONFIRM_CONVERT), caption, MB_OKCANCEL | MB_ICONINFORMATION) !=
        IDOK) {
        // Back on the start page nothing runs: another run may have the installation now.
        installationLock_.Release();
        return;
    }

    page_->hide();
    page_.reset();
    pageId_ = kProgressPage;
    auto progress = std::make_shared<CWizardProgressDlg>(this, this);
    page_ = progress;
    progress->Create();
    progress->show();
    progress->SendMessage(WM_WIZARD_SET_SOURCE, 0, reinterpret_cast<intptr_t>(buffer));
    GetDlgItem(kNextId)->setEnabled(false);
    GetDlgItem(kCancelId)->setEnabled(false);
    SetDlgItemText(kTitleId, LoadString(IDS_PROGRESS_TITLE));
    SetDlgItemText(kDescriptionId, LoadString(IDS_PROGRESS_DESCRIPTION));
    LayoutPage();
}

void CferrovaneDlg::OnCancel() {
    if (pageId_ != kLastPage) {
        int answer = CurrentPrompts().MessageBox(this, LoadString(IDS_CONFIRM_EXIT), LoadString(IDS_APP_CAPTION),
                                                 MB_OKCANCEL | MB_ICONQUESTION);
        if (answer != IDOK) return;
    }
    EndDialog(IDCANCEL);
}

intptr_t CferrovaneDlg::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_WIZARD_FINISHED) {
        // A second report (a halted run's Next clicked twice) finds the last page already shown.
        if (pageId_ != kLastPage) OnFinished(wParam != 0);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CferrovaneDlg::OnFinished(bool success) {
    failed_ = success ? 0 : 1;
    pageId_ = kLastPage;
    if (page_) page_->hide();

    auto* title = Item<CStaticEx>(kTitleId);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(15);
    // Segoe UI where it is installed; the dialog's faces after it supply the Chinese glyphs.
    QStringList families = titleFont.families();
    families.prepend(QStringLiteral("Segoe UI"));
    titleFont.setFamilies(families);
    title->setFont(titleFont);

    QPixmap bannerPicture = LoadBanner();
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("id%1").arg(kBannerId));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setPixmap(bannerPicture);
    banner_->setGeometry(0, 0, bannerPicture.width(), bannerPicture.height());
    banner_->show();

    SetDlgItemText(kTitleId, LoadString(success ? IDS_SUCCESS_TITLE : IDS_FAILURE_TITLE));
    SetDlgItemText(kDescriptionId, LoadString(success ? IDS_SUCCESS_DESCRIPTION : IDS_FAILURE_DESCRIPTION));
    // The run report lies beside the log; its name tells the operator where to look.
    std::wstring link = LoadString(IDS_LOG_LINK);
    const std::filesystem::path report = progress::RunReport::PathBesideLog(LogFilePath());
    std::error_code ec;
    if (!report.empty() && std::filesystem::exists(report, ec))
        link += L"\r\n运行报告: " + text::PathToWide(report.filename());
    SetDlgItemText(kLinkId, link);
    GetDlgItem(kLinkId)->adjustSize();
    GetDlgItem(kLinkId)->show();
    LayoutLastPage();
    ApplyColours();

    // The page object stays (its controller restarts the services at the end); only its
    // window goes, which here means it stays hidden.
    CloseRunLog();
}

void CferrovaneDlg::LayoutLastPage() {
    const QRect client = rect();
    const int R = client.left() + client.width(), T = client.top();
    auto* title = Item<CStaticEx>(kTitleId);
    auto* description = Item<CStaticEx>(kDescriptionId);
    QWidget* link = GetDlgItem(kLinkId);
    QWidget* upperLine = GetDlgItem(kUpperLineId);
    auto* cancel = Item<QPushButton>(kCancelId);
    const int bannerRight = banner_ ? Right(banner_) : 0;
    const int bannerBottom = banner_ ? Bottom(banner_) : 0;

    GetDlgItem(kHeaderId)->hide();
    GetDlgItem(kMakerId)->hide();
    GetDlgItem(kLowerLineId)->hide();

    title->AutoSize();
    title->setGeometry(bannerRight + 20, T + 20, title->width() + title->width() / 2, title->height());
    description->AutoSize();
    description->setGeometry(bannerRight + 40, Bottom(description) + 20, description->width(),
                             description->height() * 2);
    if (link->isVisible()) link->move(description->x(), Bottom(description) + 5);
    upperLine->move(upperLine->x(), bannerBottom);
    cancel->setEnabled(true);
    cancel->setText(ToQt(kFinish));
    cancel->move(R - 20 - cancel->width(), cancel->y());
    GetDlgItem(kNextId)->hide();
    upperLine->raise();
}

void CferrovaneDlg::ApplyColours() {
    const bool pageShown = pageId_ > 0;
    for (int id : {kTitleId, kDescriptionId}) {
        QWidget* label = GetDlgItem(id);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::white);
        const bool red = id == kTitleId && !pageShown && failed_;
        pal.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
        label->setPalette(pal);
        label->setAutoFillBackground(pageShown);
    }
}

void CferrovaneDlg::OnLogLink() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(LogFilePath())));
}

}  // namespace app::wizard
