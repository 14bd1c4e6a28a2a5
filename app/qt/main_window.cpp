/*
 * Builds the frameless main window from the table in mainWindowControls(): each control is made by
 * its kind, named after spec.name so the style sheet's selectors reach it, and kept in controls_
 * by its ID. wireEvents then routes clicks, the draw timer, the slider and the bet edit's focus
 * loss to MainWindowLogic, which decides what happens. Each MainWindowSurface method looks a
 * control up by ID and acts only when it has the expected Qt type; otherwise it does nothing or
 * returns an empty value. The window paints its own background picture and is dragged by its top
 * strip.
 */
#include "app/qt/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/qt/balloon.h"
#include "app/qt/web_panel.h"
#include "app/qt/window_widgets.h"
#include "desktop/main_window_logic.h"
#include "desktop/window_layout.h"

namespace sscplan {
namespace {

// Each selector matches the objectName a control gets from spec.name in buildControls; a control
// whose name changes loses its style.
const char* const kStyle = R"(
QLabel#透明标签_窗口标题 { color: white; font-size: 15px; font-weight: bold; }
QLabel#透明标签1, QLabel#透明标签2 { color: white; font-size: 17px; font-weight: bold;
    qproperty-alignment: AlignCenter; }
QLabel#透明标签_开奖1, QLabel#透明标签_开奖2, QLabel#透明标签_开奖3, QLabel#透明标签_开奖4,
QLabel#透明标签_开奖5 { color: white; font-size: 20px; font-weight: bold;
    qproperty-alignment: AlignCenter; }
QLabel#透明标签_当前期号 { color: #7d0b12; font-weight: bold; }
QLabel#透明标签_开奖时间 { color: #c8161d; font-size: 18px; font-weight: bold;
    qproperty-alignment: AlignCenter; }
QLabel#标签1 { background: #f6e7d2; color: #5a3b1a; }
QPushButton { background: #c8161d; color: white; border: none; border-radius: 3px; }
QPushButton:hover { background: #e0262e; }
QPushButton:pressed { background: #8f0e14; }
QToolButton { border: none; }
QToolButton:hover { background: rgba(255, 255, 255, 40); }
QAbstractSpinBox#编辑框_注数 { padding: 0; font-size: 11px; border: 1px solid #d9c3a5; }
QAbstractSpinBox#编辑框_注数::up-button, QAbstractSpinBox#编辑框_注数::down-button { width: 9px; }
QPlainTextEdit#编辑框_计划 { border: 1px solid #d9c3a5; background: white; }
QTreeWidget#超级列表框_历史开奖 { border: none; background: white; }
)";

// A resource path: it loads only after configureApplication has registered the pictures.
const QString kBackground = QStringLiteral(":/images/background.png");

// Converts by explicit length, so the view need not end in a null character.
QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only kClose gets the close picture; every other picture button shows the minimise one.
QString pictureOf(ControlId id) {
    return id == ControlId::kClose ? QStringLiteral(":/images/close.png")
                                   : QStringLiteral(":/images/minimise.png");
}

// The icon fills the control's rect, and NoFocus keeps a click from taking keyboard focus away
// from another control.
QToolButton* pictureButton(const ControlSpec& spec, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(pictureOf(spec.id)));
    button->setIconSize(QSize(spec.rect.width, spec.rect.height));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Items are added in the order of formulaPeriodItems(), so the index given to selectItem counts
// into that list.
QComboBox* comboBox(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    for (const std::string_view item : formulaPeriodItems()) combo->addItem(utf8(item));
    return combo;
}

// One column per historyColumns() entry, titles and widths taken in the same order; insertTopRow
// fills columns 0 and 1.
QTreeWidget* reportList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    QStringList titles;
    for (const ListColumn& column : historyColumns()) titles << utf8(column.title);
    list->setColumnCount(static_cast<int>(titles.size()));
    list->setHeaderLabels(titles);
    list->setHeaderHidden(true);  // a label stands above the list as its header line
    int index = 0;
    for (const ListColumn& column : historyColumns()) list->setColumnWidth(index++, column.width);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// The plan text ends its lines with "\r\n"; the box and the clipboard of this desktop hold
// one line per "\n".
QString shownLines(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

}  // namespace

// A top-level window with no frame: it paints its own title strip and moves by mousePressEvent and
// mouseMoveEvent. Nothing here shows it.
QtMainWindow::QtMainWindow(MainWindowLogic& logic)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window),
      logic_(logic),
      background_(kBackground) {
    setStyleSheet(QString::fromUtf8(kStyle));
    buildControls();
    // wireEvents looks the controls up by ID, so it must run after buildControls.
    wireEvents();
}

QtMainWindow::~QtMainWindow() = default;

// Controls are made in table order and a parent is found in controls_, so a parent must come
// before its children; a parent listed later gives nullptr and the child is made without a parent.
void QtMainWindow::buildControls() {
    for (const ControlSpec& spec : mainWindowControls()) {
        // The window entry only sizes and places the window itself; no control is made for it.
        if (spec.kind == ControlKind::kWindow) {
            setFixedSize(spec.rect.width, spec.rect.height);
            move(spec.rect.left, spec.rect.top);
            continue;
        }
        QWidget* parent = spec.parent == ControlId::kMainWindow ? this : widget(spec.parent);
        QObject* made = makeControl(spec, parent);
        // Kinds that makeControl does not build (kPicture) are neither named nor stored, so
        // control() returns nullptr for their IDs.
        if (!made) continue;
        made->setObjectName(utf8(spec.name));
        auto* shown = qobject_cast<QWidget*>(made);
        // The balloon keeps its own geometry; only other widgets take the table's rect. A timer is
        // no QWidget and gets none.
        if (shown && spec.kind != ControlKind::kBalloon) {
            shown->setGeometry(spec.rect.left, spec.rect.top, spec.rect.width, spec.rect.height);
        }
        // A repeated ID replaces the earlier pointer; the earlier control stays alive as a child
        // but can no longer be reached by ID.
        controls_[spec.id] = made;
    }
    // The bet-count panel shows once start-up has succeeded.
    widget(ControlId::kBetPanel)->hide();
    // Kept so the timer methods need no lookup; they use it unchecked, so the table must list
    // kDrawTimer.
    drawTimer_ = controlAs<QTimer>(ControlId::kDrawTimer);
}

// Each object is made with a parent, so Qt deletes it with the window; kinds without a control
// here return nullptr.
QObject* QtMainWindow::makeControl(const ControlSpec& spec, QWidget* parent) {
    const QString text = utf8(spec.text);
    switch (spec.kind) {
        case ControlKind::kTransparentLabel:
        case ControlKind::kLabel:
            return new QLabel(text, parent);
        case ControlKind::kPictureButton:
            return pictureButton(spec, parent);
        case ControlKind::kButton: {
            auto* button = new QPushButton(text, parent);
            button->setCursor(Qt::PointingHandCursor);
            return button;
        }
        case ControlKind::kTimer:
            // The timer belongs to the window whatever spec.parent names.
            return new QTimer(this);
        case ControlKind::kCanvas:
            return new QWidget(parent);
        case ControlKind::kPlanEdit:
            return new PlanTextEdit(parent);
        case ControlKind::kComboBox:
            return comboBox(parent);
        case ControlKind::kSlider:
            return new QSlider(Qt::Horizontal, parent);
        case ControlKind::kSpinEdit: {
            auto* edit = new BetCountEdit(parent);
            // The spec's text is the edit's starting value, set through its line edit.
            edit->setText(text);
            return edit;
        }
        case ControlKind::kBalloon:
            return new Balloon(this);
        case ControlKind::kReportList:
            return reportList(parent);
        case ControlKind::kWebBrowser:
            // Every navigation in the panel is decided by logic_.navigation(), which must outlive
            // the panel.
            return createWebPanel(parent, logic_.navigation());
        case ControlKind::kWindow:
        case ControlKind::kPicture:
            break;
    }
    return nullptr;
}

void QtMainWindow::wireEvents() {
    // Each ID given to onClick must name a QAbstractButton; the handler runs on its clicked
    // signal.
    const auto onClick = [this](ControlId id, auto handler) {
        connect(controlAs<QAbstractButton>(id), &QAbstractButton::clicked, this, handler);
    };
    onClick(ControlId::kMinimise, [this] { logic_.onMinimise(); });
    // Goes through closeEvent, so the close button and the window manager's close reach
    // logic_.onClosed the same way.
    onClick(ControlId::kClose, [this] { close(); });
    onClick(ControlId::kSwitch, [this] { logic_.applyFormulaPeriods(); });
    onClick(ControlId::kConfirmBet, [this] { logic_.onConfirmBetCount(); });
    onClick(ControlId::kCleanPlan, [this] { logic_.onCleanPlan(); });
    onClick(ControlId::kCopy, [this] { logic_.onCopyPlan(); });
    connect(drawTimer_, &QTimer::timeout, this, [this] { logic_.onDrawTimer(); });
    connect(controlAs<QSlider>(ControlId::kBetBar), &QSlider::valueChanged, this,
            [this](int value) { logic_.onBetBarMoved(value); });
    controlAs<BetCountEdit>(ControlId::kBetEdit)->setFocusLostHandler([this] {
        logic_.onBetEditLostFocus();
    });
}

QObject* QtMainWindow::control(ControlId id) const {
    // kMainWindow is never stored in controls_; the window answers for it itself.
    if (id == ControlId::kMainWindow) return const_cast<QtMainWindow*>(this);
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// nullptr for an unknown ID and for controls that are no widget, such as the timer.
QWidget* QtMainWindow::widget(ControlId id) const { return qobject_cast<QWidget*>(control(id)); }

void QtMainWindow::setCaption(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

// The first matching type wins: labels, then buttons, then the plan box, then the bet edit; any
// other control or an unknown ID is left alone.
void QtMainWindow::setText(ControlId id, const std::string& text) {
    QObject* target = control(id);
    if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setText(QString::fromStdString(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setText(QString::fromStdString(text));
    } else if (auto* box = dynamic_cast<PlanTextEdit*>(target)) {
        // The plan box gets "\n" line ends; text() turns them back.
        box->setPlainText(shownLines(text));
    } else if (auto* edit = dynamic_cast<BetCountEdit*>(target)) {
        edit->setText(QString::fromStdString(text));
    }
}

// An unknown ID or unsupported control yields an empty string.
std::string QtMainWindow::text(ControlId id) const {
    QObject* target = control(id);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(target)) {
        shown = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        shown = button->text();
    } else if (auto* box = dynamic_cast<PlanTextEdit*>(target)) {
        shown = box->toPlainText();
        // Puts back the plan text's line ends: "a\nb" in the box reads as "a\r\nb", so setText
        // then text returns the same text.
        shown.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    } else if (auto* edit = dynamic_cast<BetCountEdit*>(target)) {
        shown = edit->text();
    }
    return shown.toStdString();
}

void QtMainWindow::setRect(ControlId id, Rect rect) {
    if (QWidget* target = widget(id))
        target->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

Rect QtMainWindow::rect(ControlId id) const {
    const QWidget* target = widget(id);
    // A default Rect when no widget has that ID.
    if (!target) return {};
    const QRect shown = target->geometry();
    return {shown.x(), shown.y(), shown.width(), shown.height()};
}

void QtMainWindow::showControl(ControlId id) {
    if (QWidget* target = widget(id)) target->show();
}

void QtMainWindow::paintWhite(ControlId id) {
    QWidget* target = widget(id);
    if (!target) return;
    QPalette palette = target->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    target->setPalette(palette);
    // Without auto-fill the widget does not paint its palette's Window colour, and the white would
    // not show.
    target->setAutoFillBackground(true);
}

void QtMainWindow::reloadBackground() {
    background_ = QPixmap(kBackground);
    // Reads the picture afresh and repaints.
    update();
}

void QtMainWindow::selectItem(ControlId id, int index) {
    if (auto* combo = controlAs<QComboBox>(id)) combo->setCurrentIndex(index);
}

std::string QtMainWindow::selectedItemText(ControlId id) const {
    const auto* combo = controlAs<QComboBox>(id);
    // Empty when the ID names no combo box or nothing is selected.
    if (!combo || combo->currentIndex() < 0) return {};
    return combo->currentText().toStdString();
}

void QtMainWindow::setRange(ControlId id, int minimum, int maximum) {
    if (auto* slider = controlAs<QSlider>(id)) slider->setRange(minimum, maximum);
}

void QtMainWindow::setPosition(ControlId id, int position) {
    if (auto* slider = controlAs<QSlider>(id)) slider->setValue(position);
}

int QtMainWindow::position(ControlId id) const {
    const auto* slider = controlAs<QSlider>(id);
    // 0 also when no slider has that ID, the same as a slider at zero.
    return slider ? slider->value() : 0;
}

void QtMainWindow::setSpinLimits(ControlId id, int lower, int upper) {
    if (auto* edit = controlAs<BetCountEdit>(id)) edit->setLimits(lower, upper);
}

void QtMainWindow::clearRows(ControlId id) {
    if (auto* list = controlAs<QTreeWidget>(id)) list->clear();
}

void QtMainWindow::insertTopRow(ControlId id, const std::string& first, const std::string& second) {
    auto* list = controlAs<QTreeWidget>(id);
    if (!list) return;
    // The list takes ownership of the row once inserted; index 0 puts the newest row on top.
    auto* row = new QTreeWidgetItem();
    row->setText(0, QString::fromStdString(first));
    list->insertTopLevelItem(0, row);
    row->setText(1, QString::fromStdString(second));
}

void QtMainWindow::setTimerPeriod(int milliseconds) {
    // Zero or less stops the timer. start restarts the count even when it was running.
    if (milliseconds <= 0) {
        drawTimer_->stop();
        drawTimer_->setInterval(0);
    } else {
        drawTimer_->start(milliseconds);
    }
}

int QtMainWindow::timerPeriod() const {
    // Reports 0 while stopped, so after setTimerPeriod(0) it gives 0 and after setTimerPeriod(500)
    // it gives 500.
    return drawTimer_->isActive() ? drawTimer_->interval() : 0;
}

void QtMainWindow::placeCaretAtEnd(ControlId id) {
    if (auto* box = controlAs<PlanTextEdit>(id)) {
        // Moves the caret to the end of the text and scrolls it into view.
        box->moveCursor(QTextCursor::End);
        box->ensureCursorVisible();
    }
}

void QtMainWindow::copyToClipboard(const std::string& text) {
    // The clipboard gets the same "\n" line ends as the box.
    QApplication::clipboard()->setText(shownLines(text));
}

void QtMainWindow::popBalloon(const std::string& text, Point stemTip) {
    if (auto* balloon = controlAs<Balloon>(ControlId::kBalloon)) {
        balloon->popUp(QString::fromStdString(text), QPoint(stemTip.x, stemTip.y));
    }
}

void QtMainWindow::setWebAddress(const std::string& url) {
    if (QWidget* panel = widget(ControlId::kWebPanel)) setWebPanelAddress(panel, url);
}

Point QtMainWindow::windowPosition() const { return {pos().x(), pos().y()}; }

void QtMainWindow::showAndActivate() {
    // raise and activateWindow bring an already shown window to the front and give it the
    // keyboard.
    show();
    raise();
    activateWindow();
}

void QtMainWindow::minimise() { showMinimized(); }

void QtMainWindow::closeEvent(QCloseEvent* event) {
    // Every close is accepted: the window never refuses, and the logic is told after.
    event->accept();
    logic_.onClosed();
}

void QtMainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn at its own size from the top-left corner; the window's size is fixed by the table.
    painter.drawPixmap(0, 0, background_);
}

void QtMainWindow::mousePressEvent(QMouseEvent* event) {
    // Only a left press within the top kTopLineHeight pixels starts a drag. The offset is the
    // press point on screen minus the window position: pressing at (500, 210) with the window at
    // (400, 200) gives (100, 10), and moving to (600, 300) later puts the window at (500, 290).
    if (event->button() == Qt::LeftButton && event->position().y() < kTopLineHeight) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void QtMainWindow::mouseMoveEvent(QMouseEvent* event) {
    // A move moves the window only while the left button is still held.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void QtMainWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Any button's release ends the drag.
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace sscplan
