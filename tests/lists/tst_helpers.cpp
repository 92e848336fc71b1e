/*
 * Tests for small interface helpers: the code-sending countdown on a button, the one-press hold
 * that keeps a trigger from acting twice, view geometry and decoration helpers, the placeholder
 * text view, and the image picker with its caches folder. Each class is registered with QM_TEST
 * and builds its own widgets. CountdownTest makes a fresh window with a blue button before each
 * case and deletes it afterwards, so no countdown or sheet carries over between cases. Several
 * countdown cases stop the countdown's timer and call fire() themselves, which makes tick counts
 * exact instead of timed.
 */
#include "QMScreenTestSupport.h"

#include "Expand/Category/QMButtonExtension.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTapRecognizer.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Expand/Category/QMViewExtension.h"
#include "Expand/Tool/ZPImagePickerController.h"
#include "Expand/Tool/ZPPlaceholderTextView.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {
const QString kTitle = QStringLiteral("发送验证码");
const QString kWait = QStringLiteral("重新发送");
// The button's own sheet; cases compare against it to see that the grey is taken off and this
// colour comes back.
const QString kBlueSheet = QStringLiteral("QPushButton { background: rgb(0,114,193); color: white; }");

// The countdown is a child object of the button, found by type; once it has ended and been deleted
// this returns null.
QMCodeCountdown *countdownOf(QAbstractButton *b)
{
    return b->findChild<QMCodeCountdown *>();
}
} // namespace

class CountdownTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QWidget> window;
    QPushButton *button = nullptr;
    int clicks = 0;

private slots:
    // The window owns the button, so cleanup's reset also deletes any countdown still attached to
    // it.
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(375, 200);
        button = new QPushButton(kTitle, window.get());
        button->setGeometry(100, 50, 120, 40);
        button->setStyleSheet(kBlueSheet);
        clicks = 0;
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        window.reset();
    }

    // The first title shows seconds minus one as two digits, taken modulo 60: 90 gives 29 and 2
    // gives 01. With 1 or 0 there is nothing to count, so the button keeps its own title.
    void firstTitle_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("title");
        QTest::newRow("60") << 60 << "重新发送(59)";
        QTest::newRow("90 shows the count modulo 60") << 90 << "重新发送(29)";
        QTest::newRow("11") << 11 << "重新发送(10)";
        QTest::newRow("2") << 2 << "重新发送(01)";
        QTest::newRow("1 restores at once") << 1 << kTitle;
        QTest::newRow("0 restores at once") << 0 << kTitle;
    }
    void firstTitle()
    {
        QFETCH(int, seconds);
        QFETCH(QString, title);
        startTime(button, seconds, kTitle, kWait);
        QCOMPARE(button->text(), title);
        // While counting, the button ignores the mouse and wears a sheet other than its own, yet
        // it stays enabled: the deafness comes from the attribute, not from disabling.
        const bool counting = title != kTitle;
        QCOMPARE(button->testAttribute(Qt::WA_TransparentForMouseEvents), counting);
        QCOMPARE(button->styleSheet() != kBlueSheet, counting);
        QVERIFY(button->isEnabled());
    }

    // Sixty seconds tick by tick: 59 down to 01, then the button as it was.
    void fullCountdown()
    {
        startTime(button, 60, kTitle, kWait);
        QMCodeCountdown *countdown = countdownOf(button);
        QVERIFY(countdown);
        QCOMPARE(countdown->timer()->interval(), 1000);
        QVERIFY(countdown->isRunning());
        countdown->timer()->stop(); // the test turns the clock by hand
        QStringList titles{button->text()};
        // The start already shows 59, and 58 fires step it down to 01, giving the 59 titles 59 to
        // 01 checked below.
        for (int i = 0; i < 58; ++i) {
            countdown->fire();
            titles << button->text();
        }
        QStringList expected;
        for (int n = 59; n >= 1; --n)
            expected << QString("重新发送(%1)").arg(n, 2, 10, QLatin1Char('0'));
        QCOMPARE(titles, expected);
        QVERIFY(button->styleSheet().contains("rgb(170,170,170)"));

        // Deaf while counting, to a real click and to one sent straight to it.
        const QPoint centre = button->geometry().center();
        // The button is transparent for mouse events, so childAt at its centre finds something
        // else and a real click there passes it by.
        QVERIFY(window->childAt(centre) != button);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 0);

        // The 59th tick ends the countdown and brings back the title, the sheet and mouse input
        // together.
        countdown->fire();
        QCOMPARE(button->text(), kTitle);
        QCOMPARE(button->styleSheet(), kBlueSheet);
        QVERIFY(!button->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(window->childAt(centre), button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // With no sheet of its own and 2 seconds, the first title is already 01, so the next real tick
    // after kTickMs restores the button; the countdown then deletes itself, which the last check
    // waits for.
    void runsOnTheClock()
    {
        button->setStyleSheet(QString());
        startTime(button, 2, kTitle, kWait);
        QCOMPARE(button->text(), QString("重新发送(01)"));
        QVERIFY(countdownOf(button)->timer()->isActive());
        QCOMPARE(countdownOf(button)->timer()->interval(), QMCodeCountdown::kTickMs);
        QCOMPARE(button->text(), QString("重新发送(01)")); // no further tick but the clock's
        QTRY_COMPARE(button->text(), kTitle);
        // A button without a colour of its own gets none back.
        QCOMPARE(button->styleSheet(), QString());
        QTRY_VERIFY(!countdownOf(button));
    }

    // The grey shows whatever selectors the button's own sheet uses, and the colour comes back.
    void greyOverAnySheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("type") << "QPushButton { border: none; background: rgb(0,114,193); color: white; }";
        QTest::newRow("bare declarations") << "border: none; background: rgb(0,114,193); color: white;";
        QTest::newRow("id") << "#codeBtn { border: none; background: rgb(0,114,193); border-radius: 4px; }";
        QTest::newRow("type and id") << "QPushButton#codeBtn { border: none; background: rgb(0,114,193); }";
        QTest::newRow("state") << "QPushButton:enabled { border: none; background: rgb(0,114,193); }";
        QTest::newRow("id and states") << "QPushButton#codeBtn:enabled:!pressed { border: none; background: rgb(0,114,193); }";
    }
    void greyOverAnySheet()
    {
        QFETCH(QString, sheet);
        button->setObjectName(QStringLiteral("codeBtn"));
        button->setStyleSheet(sheet);
        // Samples the pixel 8 px in from the left at mid height of a grab, a spot of background
        // clear of the title, to see which colour is actually painted.
        auto shown = [this] { return button->grab().toImage().pixelColor(8, button->height() / 2); };
        const QColor blue(0, 114, 193);
        QCOMPARE(shown(), blue);
        startTime(button, 60, kTitle, kWait);
        QMCodeCountdown *countdown = countdownOf(button);
        countdown->timer()->stop();
        QCOMPARE(shown(), QColor(170, 170, 170));
        // One fire per remaining second, 59 in all from the first title, ends the countdown.
        for (int i = 0; i < 59; ++i)
            countdown->fire();
        QCOMPARE(button->text(), kTitle);
        QCOMPARE(button->styleSheet(), sheet);
        QCOMPARE(shown(), blue);
    }

    // Deleting the window deletes the button and, with it, its child countdown, so the guarded
    // pointer goes null.
    void endsWithItsButton()
    {
        startTime(button, 60, kTitle, kWait);
        QPointer<QMCodeCountdown> countdown = countdownOf(button);
        window.reset();
        QVERIFY(!countdown);
    }

    // A second start while one counts (a second code answer) is none: the one countdown's end
    // brings back the button's own look, not the grey.
    void secondStartWhileCounting()
    {
        // After one fire the title shows 58. The second start must leave that single countdown and
        // its count as they are, and the 58 remaining fires end it. The restored sheet is the blue
        // one, so the grey was not taken as the button's own.
        startTime(button, 60, kTitle, kWait);
        QMCodeCountdown *countdown = countdownOf(button);
        countdown->timer()->stop();
        countdown->fire();
        startTime(button, 60, kTitle, kWait);
        QCOMPARE(button->findChildren<QMCodeCountdown *>().size(), 1);
        QCOMPARE(button->text(), QString("重新发送(58)"));
        for (int i = 0; i < 58; ++i)
            countdown->fire();
        QCOMPARE(button->text(), kTitle);
        QCOMPARE(button->styleSheet(), kBlueSheet);
        QVERIFY(!button->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};
QM_TEST(CountdownTest)

// The hold of one press: taken once, let go with its last copy or at release, and gone with its
// trigger.
class OnePressTest : public QObject
{
    Q_OBJECT
private slots:
    // qmOnePress runs its action only when the trigger is not already held, and it returns whether
    // it ran. The hold lasts while any copy of the QMHold passed in is alive, and holds are kept
    // apart by trigger and by an optional action name.
    void holdLifetime()
    {
        QObject trigger;
        std::function<void()> success;
        int sent = 0;
        const auto tap = [&] {
            return qmOnePress(&trigger, [&](const QMHold &hold) {
                ++sent;
                // As a request keeps the callbacks it was given until it ends.
                success = [hold] {};
            });
        };
        QVERIFY(tap());
        QVERIFY(qmIsHeld(&trigger));
        // Still held through the copy inside success, so the second tap is refused and sent stays
        // 1.
        QVERIFY(!tap());
        QCOMPARE(sent, 1);
        // Another action on the same trigger is held apart.
        QMHold other = qmHoldPress(&trigger, "other");
        QVERIFY(other);
        QVERIFY(!qmHoldPress(&trigger, "other"));
        // Ending the named hold leaves the default one, still kept by success, untouched.
        other.reset();
        QVERIFY(!qmIsHeld(&trigger, "other"));
        // The request ends and drops its callbacks, whichever ran.
        success = nullptr;
        QVERIFY(!qmIsHeld(&trigger));
        QVERIFY(tap());
        QCOMPARE(sent, 2);
        success = nullptr;

        // A send that keeps no copy (a form that found nothing to send) holds nothing.
        QVERIFY(qmOnePress(&trigger, [](const QMHold &) {}));
        QVERIFY(!qmIsHeld(&trigger));

        // release() ends the hold even while held still exists, so a new hold on the trigger can
        // be taken at once.
        QMHold held = qmHoldPress(&trigger);
        held->release();
        QVERIFY(!qmIsHeld(&trigger));
        QVERIFY(qmHoldPress(&trigger));
    }

    // A trigger deleted while its request is out (the screen closed) leaves a hold that lets go
    // of nothing.
    void triggerGoneFirst()
    {
        // Resetting a hold after its trigger was deleted must not touch the deleted object; a null
        // trigger gives no hold, and qmOnePress refuses to act on it.
        auto *trigger = new QObject;
        QMHold hold = qmHoldPress(trigger);
        QVERIFY(hold);
        delete trigger;
        hold.reset();
        QVERIFY(!qmHoldPress(nullptr));
        QVERIFY(!qmOnePress(nullptr, [](const QMHold &) {}));
    }

    void holdFollowsTheScreen_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("the screen stays on top") << "stays";
        QTest::newRow("the screen closed") << "closed";
        QTest::newRow("another screen opened over it") << "covered";
    }
    // A trigger on a screen is let go once its request has ended while the screen stays on top;
    // when the answer closed the screen it stays held until the screen has gone, and when the
    // answer opened another over it, until that one has gone.
    void holdFollowsTheScreen()
    {
        QFETCH(QString, after);
        QMScreenHost host;
        // The screen is pushed without animation and the button lives on it, so popping the screen
        // eventually deletes the button.
        auto *screen = host.push(new QMViewController, false);
        QPointer<QPushButton> button = new QPushButton(QStringLiteral("go"), screen);
        QMHold hold = qmHoldPress(button);
        QPointer<QMViewController> over;
        if (after == "closed") {
            host.nav->popViewControllerAnimated(false);
        } else if (after == "covered") {
            over = host.push(new QMViewController, false);
        }
        hold.reset();
        // The queued calls run, not the deletions: a closed screen is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (after == "stays") {
            QVERIFY(!qmIsHeld(button));
            return;
        }
        QVERIFY(button);
        QVERIFY(qmIsHeld(button));
        if (after == "closed") {
            QTRY_VERIFY(button.isNull());
            return;
        }
        // Popping the covering screen alone does not free the button: it stays held after the
        // queued calls and is let go only once the covering screen has been deleted.
        host.nav->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QVERIFY(qmIsHeld(button));
        QTRY_VERIFY(over.isNull());
        QVERIFY(!qmIsHeld(button));
    }

    void doubleClickIsOneClick_data()
    {
        QTest::addColumn<bool>("button"); // or a view with a tap recogniser
        QTest::newRow("button") << true;
        QTest::newRow("tapped view") << false;
    }
    // A double or triple click acts as one click, also when the first click's work is done
    // before the next comes; a click further apart acts again.
    void doubleClickIsOneClick()
    {
        // The second double tap lets the first tap's work finish through qmSettle(0) before the
        // second click, and it must still act once. A triple tap adds one action, and a separate
        // later tap acts again, giving 4.
        QFETCH(bool, button);
        QWidget window;
        window.resize(200, 200);
        int acted = 0;
        QWidget *target = nullptr;
        if (button) {
            auto *b = new QPushButton(QStringLiteral("go"), &window);
            QObject::connect(b, &QPushButton::clicked, [&] { ++acted; });
            target = b;
        } else {
            target = new QWidget(&window);
            new QMTapRecognizer(target, [&](QWidget *) { ++acted; });
        }
        target->setGeometry(50, 50, 100, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        qmDoubleTap(target);
        QCOMPARE(acted, 1);
        qmDoubleTap(target, [] { qmSettle(0); });
        QCOMPARE(acted, 2);
        QVERIFY(qmTripleTapAnswered(target, [&] { return acted == 3; }));
        QCOMPARE(acted, 3);
        qmTap(target);
        QCOMPARE(acted, 4);
    }
};
QM_TEST(OnePressTest)

class ViewHelpersTest : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("value");
        QTest::addColumn<QRect>("frame");
        // The view starts at (10, 20), 100 × 50.
        QTest::newRow("x") << "x" << 30 << QRect(30, 20, 100, 50);
        QTest::newRow("y") << "y" << 40 << QRect(10, 40, 100, 50);
        QTest::newRow("right keeps the size") << "right" << 300 << QRect(200, 20, 100, 50);
        QTest::newRow("bottom keeps the size") << "bottom" << 300 << QRect(10, 250, 100, 50);
        QTest::newRow("width") << "width" << 60 << QRect(10, 20, 60, 50);
        QTest::newRow("height") << "height" << 70 << QRect(10, 20, 100, 70);
        QTest::newRow("centerX") << "centerX" << 100 << QRect(50, 20, 100, 50);
        QTest::newRow("centerY") << "centerY" << 100 << QRect(10, 75, 100, 50);
    }
    void geometry()
    {
        QFETCH(QString, setter);
        QFETCH(int, value);
        QFETCH(QRect, frame);
        QWidget parent;
        QWidget view(&parent);
        view.setGeometry(10, 20, 100, 50);
        QCOMPARE(zp_right(&view), 110);
        QCOMPARE(zp_bottom(&view), 70);
        const QHash<QString, std::function<void()>> set{
            {"x", [&] { setZp_x(&view, value); }},           {"y", [&] { setZp_y(&view, value); }},
            {"right", [&] { setZp_right(&view, value); }},   {"bottom", [&] { setZp_bottom(&view, value); }},
            {"width", [&] { setZp_width(&view, value); }},   {"height", [&] { setZp_height(&view, value); }},
            {"centerX", [&] { setZp_centerX(&view, value); }}, {"centerY", [&] { setZp_centerY(&view, value); }},
        };
        // Each row runs just the one setter named in its setter column.
        set.value(setter)();
        QCOMPARE(view.geometry(), frame);
    }

    void imageOverTitle_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("title");
        QTest::addColumn<QRect>("imageRect");
        QTest::addColumn<QRect>("titleRect");
        // A 100 × 100 button, spacing 6.
        QTest::newRow("image and title") << QSize(40, 40) << QSize(30, 14) << QRect(30, 20, 40, 40) << QRect(35, 66, 30, 14);
        // No image: the title sits half the spacing below the centre.
        QTest::newRow("title only") << QSize(0, 0) << QSize(30, 14) << QRect(50, 40, 0, 0) << QRect(35, 46, 30, 14);
    }
    void imageOverTitle()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, title);
        QFETCH(QRect, imageRect);
        QFETCH(QRect, titleRect);
        const QMVerticalButtonLayout layout = zp_verticalImageAndTitleLayout(QRect(0, 0, 100, 100), image, title, 6);
        QCOMPARE(layout.image, imageRect);
        QCOMPARE(layout.title, titleRect);
        // In both rows the gap between the image's bottom and the title's top equals the spacing,
        // even when the image is empty.
        QCOMPARE(layout.title.top() - (layout.image.top() + layout.image.height()), 6);
    }

    void roundedCorners()
    {
        QPushButton b("save");
        b.resize(100, 40);
        zp_SetBtnBorderRadius(&b);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        // The mask cuts away the corner pixel and keeps the centre.
        QVERIFY(!b.mask().contains(QPoint(0, 0)));
        QVERIFY(b.mask().contains(QPoint(50, 20)));
        // After the resize the mask follows the new width: (150, 20) lies outside a 100-wide mask
        // yet is now inside, and the new top-right corner is cut.
        b.resize(200, 40);
        QVERIFY(b.mask().contains(QPoint(150, 20)));
        QVERIFY(!b.mask().contains(QPoint(199, 0)));
    }

    void leftIcon()
    {
        QLineEdit field;
        field.resize(300, 44);
        zp_SetLeftViewWithImageName(&field, "icon_back");
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        auto *left = field.findChild<QWidget *>("zp_leftView");
        QVERIFY(left);
        // The 30 × 20 left view is centred vertically, (44 − 20) / 2 = 12, and after the resize to
        // 60 it sits at (60 − 20) / 2 = 20.
        QCOMPARE(left->geometry(), QRect(0, 12, 30, 20));
        auto *image = left->findChild<QLabel *>("leftImageView");
        QCOMPARE(image->geometry(), QRect(10, 0, 20, 20));
        QVERIFY(!image->pixmap().isNull());
        // The text starts after the left view, so the left margin equals its width.
        QCOMPARE(field.textMargins().left(), 30);
        field.resize(300, 60);
        QCOMPARE(left->geometry(), QRect(0, 20, 30, 20));
    }

    void decimalFieldWithDoneBar()
    {
        QWidget window;
        window.resize(375, 667);
        auto *field = new QLineEdit(&window);
        field->setGeometry(20, 100, 200, 40);
        auto *other = new QLineEdit(&window);
        other->setGeometry(20, 200, 200, 40);
        setTextFieldInputAccessoryView(field);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        field->setFocus();
        // Letters and the minus sign are refused, leaving only digits and one point.
        QTest::keyClicks(field, "12a.5-b");
        QCOMPARE(field->text(), QString("12.5"));
        QVERIFY(field->inputMethodHints() & Qt::ImhFormattedNumbersOnly);

        QWidget *bar = inputAccessoryView(field);
        QVERIFY(bar && bar->isVisible());
        // The bar spans the window's width at its bottom edge: 667 − 40 = 627.
        QCOMPARE(bar->geometry(), QRect(0, 667 - 40, 375, 40));
        auto *done = bar->findChild<QPushButton *>("doneButton");
        QCOMPARE(done->text(), QString("完成"));
        QCOMPARE(done->size(), QSize(40, 35));
        // Done takes focus off the field and hides the bar.
        QTest::mouseClick(done, Qt::LeftButton);
        QVERIFY(!field->hasFocus());
        QVERIFY(!bar->isVisible());

        // Other fields keep their keyboard and get no bar.
        other->setFocus();
        QTest::keyClicks(other, "a1");
        QCOMPARE(other->text(), QString("a1"));
        QVERIFY(!bar->isVisible());
        QVERIFY(!inputAccessoryView(other));
    }
};
QM_TEST(ViewHelpersTest)

class PlaceholderTextViewTest : public QObject
{
    Q_OBJECT
private slots:
    void showsWhileEmpty()
    {
        ZPPlaceholderTextView view;
        view.resize(300, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.placeholder(), QString(""));
        view.setPlaceholder("说你想说的，做你想做的...");
        QTRY_VERIFY(view.placeHolderLabel() && view.placeHolderLabel()->isVisible());
        QLabel *label = view.placeHolderLabel();
        QCOMPARE(label->text(), QString("说你想说的，做你想做的..."));
        // The label carries tag 999, is inset 8 px from the top and left, and is 16 px narrower
        // than the viewport.
        QCOMPARE(label->property("tag").toInt(), 999);
        QCOMPARE(label->x(), 8);
        QCOMPARE(label->y(), 8);
        QCOMPARE(label->width(), view.viewport()->width() - 16);

        view.setFocus();
        QTest::keyClick(&view, 'a');
        QVERIFY(!label->isVisible());
        QTest::keyClick(&view, Qt::Key_Backspace);
        // Emptying the text shows the label again within the key event itself.
        QVERIFY(label->isVisible()); // at once, no redraw needed

        view.setPlaceholder("说你想说的，做你想做的...");
        QCOMPARE(view.placeHolderLabel(), label); // an equal text changes nothing
        // A different text removes the label at once; a new one is made later, which the following
        // wait checks.
        view.setPlaceholder("另一个");
        QVERIFY(!view.placeHolderLabel());
        QTRY_VERIFY(view.placeHolderLabel() && view.placeHolderLabel()->isVisible());
        QCOMPARE(view.placeHolderLabel()->text(), QString("另一个"));
    }

    // Without a placeholder no label is ever created, even after text comes and goes.
    void noPlaceholderNoLabel()
    {
        ZPPlaceholderTextView view;
        view.resize(300, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setPlainText("x");
        view.clear();
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!view.placeHolderLabel());
        QVERIFY(!view.viewport()->findChild<QLabel *>());
    }
};
QM_TEST(PlaceholderTextViewTest)

class ImagePickerTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString picture;
    QString notAPicture;

private slots:
    // A 40 × 30 red PNG to choose, and a file of plain text named like a video, which must fail to
    // read as a picture.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        picture = dir.filePath("avatar.png");
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(picture));
        notAPicture = dir.filePath("clip.mp4");
        QFile f(notAPicture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // Removes the cached file named for this process, so one run leaves nothing for the next.
    void cleanup()
    {
        ZPImagePickerController().removeCachePictureForIdentifier(QString("avatar-%1.jpg").arg(QCoreApplication::applicationPid()));
    }

    void albumHandsOverTheDialogAtOnce_data()
    {
        QTest::addColumn<bool>("withFail");
        QTest::newRow("with fail callback") << true;
        QTest::newRow("without fail callback") << false;
    }
    // The success callback gets the dialog before the call returns, and it is the picker's own
    // dialog; the fail callback stays silent either way.
    void albumHandsOverTheDialogAtOnce()
    {
        QFETCH(bool, withFail);
        ZPImagePickerController picker;
        QFileDialog *given = nullptr;
        int failed = 0;
        picker.selectImageFromAlbumSuccess([&](QFileDialog *d) { given = d; },
                                           withFail ? ZPImagePickerController::PickerBlock([&](QFileDialog *) { ++failed; })
                                                    : ZPImagePickerController::PickerBlock());
        QVERIFY(given);
        QCOMPARE(given, picker.imagePickerController());
        QCOMPARE(failed, 0);
    }

    void noCameraNoCallback()
    {
        ZPImagePickerController picker;
        int calls = 0;
        // Asking for the camera here runs neither callback.
        picker.selectImageFromCameraSuccess([&](QFileDialog *) { ++calls; }, [&](QFileDialog *) { ++calls; });
        QCOMPARE(calls, 0);
    }

    // What the delegate hears for a chosen file, by picker kind and by what the delegate offers.
    void choosing_data()
    {
        QTest::addColumn<bool>("caching");
        QTest::addColumn<bool>("delegateTakesCaches");
        QTest::addColumn<bool>("pickPicture");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<bool>("stored");
        QTest::newRow("plain picker") << false << true << true << "finished" << false;
        QTest::newRow("caching picker") << true << true << true << "cached" << true;
        QTest::newRow("caching picker, plain delegate") << true << false << true << "" << false;
        QTest::newRow("not a picture") << false << true << false << "failed" << false;
    }
    void choosing()
    {
        QFETCH(bool, caching);
        QFETCH(bool, delegateTakesCaches);
        QFETCH(bool, pickPicture);
        QFETCH(QString, heard);
        QFETCH(bool, stored);
        // Named for this process: test runs share the caches folder.
        const QString id = QString("avatar-%1.jpg").arg(QCoreApplication::applicationPid());
        ZPImagePickerController picker(caching, caching ? id : QString());
        QObject owner;
        QString got;
        bool reportedStored = false;
        ZPImagePickerControllerDelegate delegate;
        delegate.selectImageFinished = [&](const QImage &image) {
            QCOMPARE(image.size(), QSize(40, 30));
            got = "finished";
        };
        delegate.selectImageFailed = [&](const QString &file) {
            QCOMPARE(file, notAPicture);
            got = "failed";
        };
        if (delegateTakesCaches) {
            delegate.selectImageFinishedAndCaches = [&](const QImage &, const QString &given, bool ok) {
                QCOMPARE(given, id);
                got = "cached";
                reportedStored = ok;
            };
        }
        picker.setDelegate(&owner, delegate);
        picker.selectImageFromAlbumSuccess([&](QFileDialog *dialog) {
            dialog->selectFile(pickPicture ? picture : notAPicture);
            // The callback picks the file and accepts the dialog, so the delegate has been called
            // before selectImageFromAlbumSuccess returns and got is checked right after.
            QMetaObject::invokeMethod(dialog, "accept"); // the "Open" button
        }, {});
        QCOMPARE(got, heard);
        QCOMPARE(reportedStored, stored);
        const QString file = ZPImagePickerController::cachesFolder() + "/" + id;
        QCOMPARE(QFile::exists(file), stored);
        if (stored)
            QCOMPARE(picker.readImageFromCachesIdentifier(id).size(), QSize(40, 30));
    }

    // An empty identifier is refused, and so is one leading out of the folder. Removing a file
    // succeeds once, and clearing the folder reports false when nothing is left.
    void cacheFiles()
    {
        ZPImagePickerController picker;
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(!picker.saveImageToCaches(img, QString()));
        QVERIFY(picker.saveImageToCaches(img, "a.jpg"));
        QVERIFY(!picker.readImageFromCachesIdentifier("a.jpg").isNull());
        QVERIFY(picker.readImageFromCachesIdentifier("missing.jpg").isNull());
        // An identifier is a file name in the folder, never a way out of it.
        QVERIFY(!picker.saveImageToCaches(img, "../escaped.jpg"));
        QVERIFY(!QFile::exists(ZPImagePickerController::cachesFolder() + "/../escaped.jpg"));
        QVERIFY(picker.removeCachePictureForIdentifier("a.jpg"));
        QVERIFY(!picker.removeCachePictureForIdentifier("a.jpg"));
        QVERIFY(picker.removeCachePictures());
        QVERIFY(!picker.removeCachePictures());
    }

    // A picker for a small use reads a large picture already scaled, keeping its shape; a small
    // one is read as it is.
    void scaledReading_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("delivered");
        QTest::newRow("whole") << 0 << QSize(40, 30);
        // A short side of 15 scales 40 × 30 by 15 / 30 to 20 × 15. A side of 0 means no scaling,
        // and 30 does not exceed the picture's short side, so that picture is read whole.
        QTest::newRow("scaled") << 15 << QSize(20, 15);
        QTest::newRow("already small") << 30 << QSize(40, 30);
    }
    void scaledReading()
    {
        QFETCH(int, side);
        QFETCH(QSize, delivered);
        ZPImagePickerController picker;
        picker.setScaledShortSide(side);
        QObject owner;
        QSize got;
        picker.setDelegate(&owner, {[&](const QImage &image) { got = image.size(); }, {}, {}});
        // Calls the delegate entry directly with the picture's path, as an accepted dialog would.
        picker.imagePickerController(picker.imagePickerController(), picture);
        QCOMPARE(got, delivered);
    }

    // The delegate's owner is gone, so its callback is never called, but the picker still keeps
    // the image it read.
    void deliveryNeedsALivingDelegate()
    {
        ZPImagePickerController picker;
        int heard = 0;
        {
            QObject owner;
            picker.setDelegate(&owner, {[&](const QImage &) { ++heard; }, {}, {}});
        }
        picker.imagePickerController(picker.imagePickerController(), picture);
        QCOMPARE(heard, 0);
        QCOMPARE(picker.image().size(), QSize(40, 30));
    }
};
QM_TEST(ImagePickerTest)
#include "tst_helpers.moc"
