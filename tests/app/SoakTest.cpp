// Thousands of random clicks, keys and drags over both real windows, from a
// fixed seed, with the route's invariants checked after every single input
// and after every pick. TALVANE_SOAK_SEED and TALVANE_SOAK_EVENTS override
// the seed and the number of events; a failure prints the seed and the last
// events, so that a run can be repeated exactly.
#include "app/Program.h"
#include "app/TListBox.h"
#include "map/TMapImage.h"
#include "places/MapCoords.h"
#include "support/DataFolder.h"
#include "support/Modal.h"
#include "support/Pointer.h"
#include "support/SameTables.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDefaultSeed = 20240611;
constexpr long kDefaultEvents = 3000;
// Whatever the count, a run ends here, so that a slow machine or a
// sanitizer build still finishes well inside the suite's timeout.
constexpr auto kTimeBudget = std::chrono::seconds(60);
constexpr std::size_t kHistoryShown = 25;

const QString kMapName = QStringLiteral("Selected From Map");

long EnvNumber(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' ? value : fallback;
}

std::string Quoted(const QString& s)
{
    std::string out = "\"";
    for (const QChar c : s) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            out += char(c.unicode());
        else
            out += "\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString();
    }
    if (out.size() > 60)
        out = out.substr(0, 57) + "...";
    return out + "\"";
}

class Soak {
public:
    explicit Soak(uint32_t seed) : rng_(seed)
    {
        QImage picture(1149, 741, QImage::Format_RGB32);
        picture.fill(qRgb(40, 120, 40));
        Check(picture.save(QString::fromStdString(folder_.str() + "/ColorMap.bmp"), "BMP"), "map picture not written");

        program_ = std::make_unique<Program>();
        g_ = &program_->globals();
        form1_ = &program_->form1();
        form2_ = &program_->form2();
        startTables_ = *g_;
        HookSignals();

        program_->Show();
        Activate(form1_);
        Observe("start");
    }

    // Runs until `events` are done, the time is up, or an invariant fails.
    void Run(long events)
    {
        const auto start = std::chrono::steady_clock::now();
        for (done_ = 0; done_ < events && failure_.empty(); ++done_) {
            if (std::chrono::steady_clock::now() - start > kTimeBudget)
                break;
            OneEvent();
        }
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    const std::string& failure() const { return failure_; }
    long done() const { return done_; }
    double seconds() const { return seconds_; }
    std::string Summary() const
    {
        std::ostringstream s;
        s << done_ << " events in " << seconds_ << " s: " << fromPicks_ + toPicks_ << " picks (" << mapPicks_
          << " on the map), " << pairs_ << " routes completed, " << clears_ << " clears, " << computes_
          << " computes; boxes answered: " << formatBoxes_ << " bad format, " << tooLargeBoxes_ << " too large, "
          << noHeadingBoxes_ << " no heading";
        return s.str();
    }

private:
    // ---- what is checked --------------------------------------------------

    void Fail(const std::string& what)
    {
        if (!failure_.empty())
            return;
        std::ostringstream s;
        s << what << "\n  during event " << done_ << "; the last events were:\n";
        for (const std::string& h : history_)
            s << "    " << h << "\n";
        failure_ = s.str();
    }

    void Check(bool ok, const std::string& what)
    {
        if (!ok)
            Fail(what);
    }

    // Invariants that hold at every moment the program is idle.
    void Observe(const char* after)
    {
        const std::string at = std::string(" (after ") + after + ")";
        Check(g_->PickCount == 0 || g_->PickCount == 1, "PickCount is " + std::to_string(g_->PickCount) + at);
        // The route moves only through a pick, Clear or Compute, each of
        // which is seen by its hook below; nothing else may change it.
        Check(g_->PickCount == pickCount_, "PickCount changed outside a pick or Clear" + at);
        Check(g_->RouteReady == routeReady_, "RouteReady changed outside a pick, Clear or Compute" + at);
        Check(!g_->RouteReady || form1_->ComputeButton->isEnabled(), "route ready but Compute disabled" + at);
        // Compute comes on with the second end of a route and only Clear
        // turns it off again.
        Check(form1_->ComputeButton->isEnabled() == pairSinceClear_,
              std::string("Compute ") +
                  (pairSinceClear_ ? "disabled although a route was completed"
                                   : "enabled with no route completed since Clear") +
                  at);
        Check(SameTables(*g_, startTables_), "the place tables changed" + at);
        // The hidden labels hold the last position that can be picked.
        bool okX = false, okY = false;
        const int labelX = form2_->Label1->text().toInt(&okX);
        const int labelY = form2_->Label2->text().toInt(&okY);
        Check(okX && okY && labelX >= 0 && labelX <= 1148 && labelY >= 0 && labelY <= MapBottomY,
              "map labels hold " + form2_->Label1->text().toStdString() + ", " + form2_->Label2->text().toStdString() +
                  at);
        CheckNewBoxes(at);
    }

    // Every box must be one the user's own input explains.
    void CheckNewBoxes(const std::string& at)
    {
        static const QRegularExpression tooLarge(QStringLiteral("^'([0-9]+)' is not a valid integer value\\.$"));
        const QList<SeenBox>& seen = answer_.seen();
        for (; boxesChecked_ < seen.size(); ++boxesChecked_) {
            const SeenBox& b = seen[boxesChecked_];
            const QRegularExpressionMatch m = tooLarge.match(b.text);
            bool explained = false;
            if (b.title == "Error" && b.text == "Invalid Numerical Format") {
                explained = true;
                ++formatBoxes_;
            } else if (b.title == "Talvane" && m.hasMatch()) {
                const QString digits = m.captured(1);
                const QString trimmed = QString(digits).remove(QRegularExpression(QStringLiteral("^0+")));
                explained = trimmed.size() > 10 || (trimmed.size() == 10 && trimmed > QStringLiteral("2147483647"));
                ++tooLargeBoxes_;
            } else if (b.title == "Talvane" && b.text == "Invalid floating point operation.") {
                // Only a heading between two coinciding ends has no direction.
                explained = g_->FromPosX == g_->ToPosX && g_->FromPosZ == g_->ToPosZ;
                ++noHeadingBoxes_;
            }
            Check(explained, "unexplained box \"" + b.title.toStdString() + "\": " + Quoted(b.text) + at);
        }
    }

    void HookSignals()
    {
        // Connected after the window's own handlers, so these run right
        // after each pick, Clear and Compute has done its work.
        for (TListBox* list : Lists())
            QObject::connect(list, &TListBox::userSelected, [this, list](int row) { AfterListPick(list, row); });
        QObject::connect(form2_->Image1, &TMapImage::clicked, [this] { AfterPick(std::nullopt); });
        QObject::connect(form1_->ClearButton, &QPushButton::clicked, [this] { AfterClear(); });
        QObject::connect(form1_->ComputeButton, &QPushButton::clicked, [this] { AfterCompute(); });
    }

    struct Place {
        QString name;
        int32_t x = 0;
        int32_t z = 0;
    };

    // Row i of a list is record i of its table; a town's name is the one in
    // the file, whatever the list says.
    void AfterListPick(const TListBox* list, int row)
    {
        const auto at = std::size_t(row);
        auto place = [](const auto& record) {
            return Place{QString::fromUtf8(record.Name.data(), qsizetype(record.Name.size())), record.X, record.Z};
        };
        if (list == form1_->AirfieldListBox && row >= 0 && row < g_->AirfieldCount)
            AfterPick(place(g_->Airfields[at]));
        else if (list == form1_->BridgeListBox && row >= 0 && row < g_->BridgeCount)
            AfterPick(place(g_->Bridges[at]));
        else if (list == form1_->CityListBox && row >= 0 && row < CityCapacity)
            AfterPick(place(g_->Cities[at]));
        else
            Fail(list->objectName().toStdString() + " reported row " + std::to_string(row) + ", beyond its table");
    }

    // Every selection and every click on the map picks exactly one end, and
    // the fields then show it. `place` is what a list pick must give; none
    // for the map.
    void AfterPick(std::optional<Place> place)
    {
        const int before = pickCount_;
        if (before == 0 && g_->PickCount == 1) {
            ++fromPicks_;
            CheckPickedEnd("From", form1_->FromEdit, form1_->FromXEdit, form1_->FromZEdit, g_->FromPosX, g_->FromPosZ,
                           place);
        } else if (before == 1 && g_->PickCount == 0) {
            ++toPicks_;
            ++pairs_;
            Check(g_->RouteReady, "the second end of a route left it not ready");
            CheckPickedEnd("To", form1_->ToEdit, form1_->ToXEdit, form1_->ToZEdit, g_->ToPosX, g_->ToPosZ, place);
            pairSinceClear_ = true;
        } else {
            Fail("a " + std::string(place ? "list" : "map") + " pick took PickCount from " + std::to_string(before) +
                 " to " + std::to_string(g_->PickCount));
        }
        mapPicks_ += place ? 0 : 1;
        pickCount_ = g_->PickCount;
        routeReady_ = g_->RouteReady;
    }

    // The fields are compared with the variables only here, right after a
    // pick has set both: typing into a field changes its text at once but
    // the variable only when the field is left, and a refused entry clears
    // the field while the variable keeps its value. Between picks the two
    // may differ by design.
    void CheckPickedEnd(const char* end, QLineEdit* name, QLineEdit* x, QLineEdit* z, int32_t posX, int32_t posZ,
                        const std::optional<Place>& place)
    {
        const std::string e = end;
        Check(x->text() == QString::number(posX),
              e + " X field shows " + Quoted(x->text()) + ", variable is " + std::to_string(posX));
        Check(z->text() == QString::number(posZ),
              e + " Z field shows " + Quoted(z->text()) + ", variable is " + std::to_string(posZ));
        if (place) {
            Check(name->text() == place->name && posX == place->x && posZ == place->z,
                  e + " is " + Quoted(name->text()) + " at " + std::to_string(posX) + ", " + std::to_string(posZ) +
                      "; the list's place is " + Quoted(place->name) + " at " + std::to_string(place->x) + ", " +
                      std::to_string(place->z));
            return;
        }
        Check(name->text() == kMapName, e + " name after a map pick is " + Quoted(name->text()));
        // The furthest pickable pixel lies on the edge of the game area.
        const GamePos far = MapToGame(1148, MapBottomY);
        Check(posX >= 0 && posX <= far.X && posZ >= 0 && posZ <= far.Z,
              e + " picked on the map off the game area: " + std::to_string(posX) + ", " + std::to_string(posZ));
    }

    void AfterClear()
    {
        ++clears_;
        for (QLineEdit* e :
             {form1_->FromXEdit, form1_->FromZEdit, form1_->ToXEdit, form1_->ToZEdit, form1_->FromEdit, form1_->ToEdit})
            Check(e->text().isEmpty(), e->objectName().toStdString() + " not empty after Clear");
        Check(g_->PickCount == 0 && !g_->RouteReady && g_->FromPosX == 0 && g_->FromPosZ == 0 && g_->ToPosX == 0 &&
                  g_->ToPosZ == 0,
              "route not cleared by Clear");
        Check(!form1_->ComputeButton->isEnabled(), "Compute enabled after Clear");
        Check(form1_->HeadingLabel->text().isEmpty(), "heading shown after Clear");
        pairSinceClear_ = false;
        pickCount_ = g_->PickCount;
        routeReady_ = g_->RouteReady;
    }

    void AfterCompute()
    {
        ++computes_;
        // With one end picked Compute does nothing.
        if (pickCount_ == 1) {
            Check(g_->RouteReady == routeReady_, "Compute with one end picked changed the route");
            return;
        }
        // Two coinciding ends have no heading: the box says so and the route
        // stays ready, as it did in the original; anything else uses it up.
        if (g_->RouteReady) {
            Check(routeReady_ && g_->FromPosX == g_->ToPosX && g_->FromPosZ == g_->ToPosZ,
                  "route still ready after Compute, although the ends differ");
            return;
        }
        routeReady_ = false;
        Check(QRegularExpression(QStringLiteral("^[0-9]+ hr\\. [0-9]+ min\\. [0-9]+ sec\\.$"))
                  .match(form1_->MPHEdit->text())
                  .hasMatch(),
              "flight time shows " + Quoted(form1_->MPHEdit->text()));
    }

    // ---- random choices ---------------------------------------------------

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    template <class T> const T& OneOf(const std::vector<T>& v) { return v[std::size_t(Uniform(0, int(v.size()) - 1))]; }

    std::vector<TListBox*> Lists() const
    {
        return {form1_->AirfieldListBox, form1_->BridgeListBox, form1_->CityListBox};
    }
    std::vector<QLineEdit*> PositionFields() const
    {
        return {form1_->FromXEdit, form1_->FromZEdit, form1_->ToXEdit, form1_->ToZEdit};
    }

    // Every control of the main window a user can click but Close, which
    // has its own, rarer event; a list is clicked on its viewport.
    std::vector<QWidget*> MainTargets() const
    {
        std::vector<QWidget*> out;
        for (QWidget* w : form1_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w == form1_->CloseButton || !w->isVisible())
                continue;
            auto* list = qobject_cast<TListBox*>(w);
            out.push_back(list ? list->viewport() : w);
        }
        return out;
    }

    std::vector<QWidget*> MapTargets() const
    {
        return {form2_->Image1,
                form2_->MapPanel,
                form2_->ScrollBox->viewport(),
                form2_->ScrollBox->horizontalScrollBar(),
                form2_->ScrollBox->verticalScrollBar(),
                form2_};
    }

    QPoint PointIn(const QWidget* w) { return {Uniform(0, w->width() - 1), Uniform(0, w->height() - 1)}; }

    // Points on the picture weighted towards its edges and the strip past
    // the last pickable column and row.
    QPoint MapPoint()
    {
        const int x = Chance(20) ? Uniform(1140, 1148) : Uniform(0, 1148);
        const int y = Chance(20) ? Uniform(735, 740) : Uniform(0, 740);
        return {x, y};
    }

    QPoint OutsidePoint(const QWidget* w)
    {
        switch (Uniform(0, 3)) {
        case 0:
            return {Uniform(-3000, -1), Uniform(-500, w->height() + 500)};
        case 1:
            return {w->width() + Uniform(0, 3000), Uniform(-500, w->height() + 500)};
        case 2:
            return {Uniform(-500, w->width() + 500), Uniform(-3000, -1)};
        default:
            return {Uniform(-500, w->width() + 500), w->height() + Uniform(0, 3000)};
        }
    }

    // Any characters at all, weighted towards what probes the position check.
    QString RandomText()
    {
        static const std::vector<QString> pieces = {
            "0",      "7",      "2147483647", "2147483648", "4294967296", "-",      "+",      ".",      ",",
            " ",      "e",      "x",          "A",          "z",          "%s",     "'",      "\"",     "\t",
            "\u00e9", "\u00df", "\u03a9",     "\u4e2d",     "\u0663",     "\uff11", "\u00a0", "\u0301", "\u200f",
            "\u200b", "\u2708", "\U0001d7d9", "\U0001f6eb", "\ufeff",     "\ufffd"};
        QString s;
        switch (Uniform(0, 9)) {
        case 0:
            return {};
        case 1:
        case 2:
            for (int n = Uniform(1, 9); n > 0; --n)
                s += QChar(u'0' + Uniform(0, 9));
            return s;
        case 3:
            for (int n = Uniform(10, 60); n > 0; --n)
                s += QChar(u'0' + Uniform(0, 9));
            return s;
        case 4:
            return OneOf<QString>({"-1", "+5", "-0", "12.5", " 12", "12 ", "1e5", "0x1F", "00000000002147483647",
                                   "0000000000000000000000002147483648"});
        case 5:
            for (int n = Uniform(1, 20); n > 0; --n)
                s += QChar(char16_t(Uniform(0x20, 0x7e)));
            return s;
        case 6:
            for (int n = Uniform(200, 1000); n > 0; --n)
                s += Chance(50) ? QChar(u'0' + Uniform(0, 9)) : QChar(char16_t(Uniform(0x20, 0x7e)));
            return s;
        default:
            for (int n = Uniform(1, 8); n > 0; --n)
                s += OneOf(pieces);
            return s;
        }
    }

    // ---- input, as the window system delivers it --------------------------

    // A window manager activates the window a user clicks or types into;
    // offscreen nothing does, least of all after a box has closed. Pending
    // activations (a window just shown activates itself) are let through
    // first, as a user waits for the screen to settle before the next click.
    void Activate(QWidget* window)
    {
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() == window || !window->isVisible())
            return;
        window->activateWindow();
        Check(QTest::qWaitForWindowActive(window, 1000), window->objectName().toStdString() + " cannot be activated");
    }

    void Press(QWidget* w, Qt::MouseButton b, QPoint p)
    {
        QTest::mousePress(w, b, {}, p);
        Observe("press");
    }
    void Release(QWidget* w, Qt::MouseButton b, QPoint p)
    {
        QTest::mouseRelease(w, b, {}, p);
        Observe("release");
    }
    void Move(QWidget* w, QPoint p, Qt::MouseButtons held)
    {
        MoveTo(w, p, held);
        Observe("move");
    }
    void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        Activate(w->window());
        if (!w->isVisible())
            return;
        Press(w, b, p);
        Release(w, b, p);
    }
    void DoubleClick(QWidget* w, QPoint p)
    {
        Activate(w->window());
        Click(w, p);
        QTest::mouseDClick(w, Qt::LeftButton, {}, p);
        Observe("double click");
        Release(w, Qt::LeftButton, p);
    }
    void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        Activate(w->window());
        QTest::keyClick(w, key, mods);
        Observe("key");
    }
    // Text as a keyboard with any layout or an input method sends it: one
    // key event per character, surrogate pairs whole.
    void Type(QWidget* w, const QString& text)
    {
        Activate(w->window());
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString ch = text.mid(i, n);
            i += n;
            const char16_t u = ch[0].unicode();
            const int key = u < 0x80 ? QChar(u).toUpper().unicode() : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
            QApplication::sendEvent(w, &release);
        }
        Observe("typing");
    }

    // ---- the events -------------------------------------------------------

    void Note(std::string what)
    {
        history_.push_back(std::to_string(done_) + ": " + std::move(what));
        if (history_.size() > kHistoryShown)
            history_.pop_front();
    }

    void OneEvent()
    {
        const int kind = Uniform(0, 99);
        const bool mapShown = form2_->isVisible();
        if (kind < 14)
            ClickListItem();
        else if (kind < 24)
            ListKeys();
        else if (kind < 44)
            TypePosition();
        else if (kind < 54)
            ClickMainControl();
        else if (kind < 60) {
            Note("Compute");
            Click(form1_->ComputeButton, PointIn(form1_->ComputeButton));
        } else if (kind < 63) {
            Note("Clear");
            Click(form1_->ClearButton, PointIn(form1_->ClearButton));
        } else if (kind < 67 || (kind < 95 && !mapShown)) {
            Note("Select From Map");
            Click(form1_->Button1, PointIn(form1_->Button1));
            Check(form2_->isVisible(), "Select From Map left the map hidden");
        } else if (kind < 82)
            ClickMap();
        else if (kind < 88)
            DragMap();
        else if (kind < 92)
            OtherMapInput();
        else if (kind < 95) {
            Note("close the map");
            form2_->close();
            Observe("closing the map");
            Check(!form2_->isVisible(), "the map did not close");
        } else if (kind < 98)
            FocusKeys();
        else
            CloseMain();
        // Close, by button or access key, only hides the main window here,
        // where no event loop ends; carry on as if the program started again
        // with the same state.
        if (!form1_->isVisible()) {
            Note("main window shown again");
            form1_->show();
            Activate(form1_);
            Observe("showing the main window again");
        }
    }

    void ClickListItem()
    {
        TListBox* list = OneOf(Lists());
        const int row = Uniform(0, list->count());  // count: beside the items
        QPoint p;
        if (row < list->count())
            p = list->visualItemRect(list->item(row)).center();
        else
            p = {Uniform(0, list->viewport()->width() - 1), list->viewport()->height() - 1};
        const int style = Uniform(0, 9);
        Note("list " + list->objectName().toStdString() + " row " + std::to_string(row) +
             (style == 0   ? " double click"
              : style == 1 ? " right click"
                           : ""));
        if (style == 0)
            DoubleClick(list->viewport(), p);
        else
            Click(list->viewport(), p, style == 1 ? Qt::RightButton : Qt::LeftButton);
    }

    void ListKeys()
    {
        static const std::vector<Qt::Key> keys = {Qt::Key_Up,  Qt::Key_Down,     Qt::Key_Home,
                                                  Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp};
        TListBox* list = OneOf(Lists());
        std::vector<Qt::Key> pressed(std::size_t(Uniform(1, 4)));
        std::string what = "keys on " + list->objectName().toStdString() + ":";
        for (Qt::Key& k : pressed) {
            k = OneOf(keys);
            what += " " + QKeySequence(k).toString().toStdString();
        }
        Note(what);
        Activate(form1_);
        list->setFocus(Qt::TabFocusReason);
        Observe("focus on a list");
        for (const Qt::Key k : pressed)
            Key(list, k);
    }

    // Keys to whatever has the focus, as a keyboard sends them: they move
    // through the controls, press buttons, pick from lists, close the window.
    void FocusKeys()
    {
        static const std::vector<QKeyCombination> keys = {Qt::Key_Tab,        Qt::SHIFT | Qt::Key_Backtab,
                                                          Qt::Key_Up,         Qt::Key_Down,
                                                          Qt::Key_Home,       Qt::Key_End,
                                                          Qt::Key_PageDown,   Qt::Key_Space,
                                                          Qt::Key_Return,     Qt::Key_Escape,
                                                          Qt::Key_Delete,     Qt::Key_Backspace,
                                                          Qt::Key_5,          Qt::Key_Q,
                                                          Qt::ALT | Qt::Key_C};
        QWidget* window = Chance(80) || !form2_->isVisible() ? static_cast<QWidget*>(form1_) : form2_;
        std::vector<QKeyCombination> pressed(std::size_t(Uniform(1, 5)));
        std::string what = "keys to the focus in " + window->objectName().toStdString() + ":";
        for (QKeyCombination& k : pressed) {
            k = OneOf(keys);
            what += " " + QKeySequence(k).toString().toStdString();
        }
        Note(what);
        Activate(window);
        for (const QKeyCombination k : pressed) {
            if (!QApplication::focusWidget() && !QApplication::activeWindow())
                break;  // nothing would receive it
            const bool closes = k == (Qt::ALT | Qt::Key_C) && form1_->isActiveWindow();
            QTest::keyClick(static_cast<QWidget*>(nullptr), k.key(), k.keyboardModifiers());
            // The access key presses Close visibly first and clicks it a
            // moment later; waited for here, so that the close cannot land
            // inside a later event at a moment that depends on the clock.
            if (closes)
                Check(QTest::qWaitFor([this] { return !form1_->isVisible(); }, 2000),
                      "Alt+C left the main window open");
            Observe("key to the focus");
        }
    }

    void TypePosition()
    {
        QLineEdit* field = OneOf(PositionFields());
        const QString text = RandomText();
        const bool clickIn = Chance(50);
        const bool editKey = Chance(10);
        const Qt::Key edit = OneOf<Qt::Key>({Qt::Key_Backspace, Qt::Key_Home, Qt::Key_Left, Qt::Key_Return});
        const int leave = Uniform(0, 9);  // 0-3 Tab, 4-5 Shift+Tab, 6-8 a click elsewhere, 9 stay
        QWidget* other = OneOf(MainTargets());
        std::string what = "type " + Quoted(text) + " into " + field->objectName().toStdString() +
                           (editKey ? ", " + QKeySequence(edit).toString().toStdString() : "");
        what += leave < 4 ? ", Tab" : leave < 6 ? ", Shift+Tab" : leave < 9 ? ", click " + NameOf(other) : ", stays";
        Note(what);

        if (clickIn)
            Click(field, PointIn(field));
        else {
            Activate(form1_);
            field->setFocus(Qt::TabFocusReason);
            Observe("focus on a field");
        }
        Key(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            Key(field, Qt::Key_Delete);
        else
            Type(field, text);
        if (editKey)
            Key(field, edit);
        if (leave < 4)
            Key(field, Qt::Key_Tab);
        else if (leave < 6)
            Key(field, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (leave < 9)
            Click(other, PointIn(other));
    }

    static std::string NameOf(const QWidget* w)
    {
        return (w->objectName().isEmpty() ? w->parentWidget()->objectName() : w->objectName()).toStdString();
    }

    void ClickMainControl()
    {
        QWidget* w = OneOf(MainTargets());
        const QPoint p = PointIn(w);
        if (Chance(15)) {
            Note("double click " + NameOf(w));
            DoubleClick(w, p);
        } else {
            const Qt::MouseButton b =
                Chance(85) ? Qt::LeftButton : OneOf<Qt::MouseButton>({Qt::RightButton, Qt::MiddleButton});
            Note("click " + NameOf(w) + (b == Qt::LeftButton ? "" : " with another button"));
            Click(w, p, b);
        }
    }

    void ClickMap()
    {
        QWidget* image = form2_->Image1;
        const QPoint p = MapPoint();
        const int style = Uniform(0, 9);
        Note("map " +
             std::string(style == 0   ? "double click"
                         : style == 1 ? "click without moving"
                                      : "click") +
             " at " + std::to_string(p.x()) + "," + std::to_string(p.y()));
        Activate(form2_);
        if (style != 1)
            Move(image, p, Qt::NoButton);
        if (style == 0)
            DoubleClick(image, p);
        else
            Click(image, p);
    }

    void DragMap()
    {
        QWidget* image = form2_->Image1;
        std::vector<QPoint> path = {MapPoint()};
        for (int n = Uniform(1, 6); n > 0; --n)
            path.push_back(Chance(50) ? OutsidePoint(image) : MapPoint());
        if (Chance(50))
            path.push_back(MapPoint());  // and back in
        std::string what = "map drag:";
        for (const QPoint p : path)
            what += " " + std::to_string(p.x()) + "," + std::to_string(p.y());
        Note(what);
        Activate(form2_);
        Move(image, path.front(), Qt::NoButton);
        Press(image, Qt::LeftButton, path.front());
        for (std::size_t i = 1; i < path.size(); ++i)
            Move(image, path[i], Qt::LeftButton);
        Release(image, Qt::LeftButton, path.back());
    }

    void OtherMapInput()
    {
        QWidget* w = OneOf(MapTargets());
        if (Chance(50)) {
            const Qt::Key k = OneOf<Qt::Key>({Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown, Qt::Key_PageUp,
                                              Qt::Key_Home, Qt::Key_End, Qt::Key_Left});
            Note("key " + QKeySequence(k).toString().toStdString() + " on the map window");
            Key(form2_->ScrollBox, k);
        } else {
            Note("click " + w->objectName().toStdString() + " " + w->metaObject()->className() + " in the map window");
            Click(w, PointIn(w));
        }
    }

    void CloseMain()
    {
        Note("Close");
        Click(form1_->CloseButton, PointIn(form1_->CloseButton));
        Check(!form1_->isVisible(), "Close left the main window shown");
    }

    DataFolder folder_;
    ModalAnswerer answer_;
    // The running program, and its parts as the checks below read them.
    std::unique_ptr<Program> program_;
    Globals* g_ = nullptr;
    TForm1* form1_ = nullptr;
    TForm2* form2_ = nullptr;
    Globals startTables_;
    std::mt19937 rng_;

    // What the test has seen of the route, kept apart from the program's own.
    int pickCount_ = 0;
    bool routeReady_ = false;
    bool pairSinceClear_ = false;

    qsizetype boxesChecked_ = 0;
    std::deque<std::string> history_;
    std::string failure_;
    long done_ = 0;
    double seconds_ = 0;
    long fromPicks_ = 0, toPicks_ = 0, mapPicks_ = 0, pairs_ = 0, clears_ = 0, computes_ = 0;
    long formatBoxes_ = 0, tooLargeBoxes_ = 0, noHeadingBoxes_ = 0;
};

TEST(Soak, RandomInputKeepsTheRouteConsistentAndTheTablesWhole)
{
    const uint32_t seed = uint32_t(EnvNumber("TALVANE_SOAK_SEED", kDefaultSeed));
    const long events = EnvNumber("TALVANE_SOAK_EVENTS", kDefaultEvents);
    std::cout << "soak seed " << seed << " (TALVANE_SOAK_SEED), " << events << " events (TALVANE_SOAK_EVENTS)"
              << std::endl;
    RecordProperty("seed", std::to_string(seed));

    Soak soak(seed);
    soak.Run(events);
    std::cout << "soak: " << soak.Summary() << std::endl;
    EXPECT_TRUE(soak.failure().empty()) << "seed " << seed << ": " << soak.failure();
    EXPECT_GT(soak.done(), 0);
}

}  // namespace
