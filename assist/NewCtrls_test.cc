/*
 * Drives TFileDrop with drops on real widgets and checks who gets each one: the component's
 * handler or the widget's own dropEvent. The fixture's handler stores its reports as Call records,
 * while DropWindow counts the drops the event filter let through, so the two together show whether
 * the filter is in place. Constructing the component serves nothing, so the tests call Loaded or
 * SetControl themselves. The last test uses owners for which no window can be found.
 */
#include "assist/NewCtrls.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <memory>
#include <stdexcept>

#include "assist/gui_test_util.h"

namespace crvl {
namespace {

using testing::DropFiles;
using testing::RecordingBoxes;

// A window that records the drops that reach it past the component.
class DropWindow : public QWidget {
 public:
  int own_drops = 0;

 protected:
  // Qt delivers a drop only to a widget that accepted the drag, so without this own_drops could
  // not count.
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    ++own_drops;
    e->acceptProposedAction();
  }
};

struct Call {
  int num = -1;
  QStringList files;
  int x = -1, y = -1;
};

class FileDropTest : public ::testing::Test {
 protected:
  FileDropTest() {
    window.resize(200, 100);
    // The window owns the component as its QObject parent and deletes it, so the fixture does not.
    drop = new TFileDrop(&window);
    drop->OnFileDrop = [this](TFileDrop* sender, int num, const QStringList& files, int x, int y) {
      EXPECT_EQ(sender, drop);
      calls.push_back({num, files, x, y});
    };
  }
  DropWindow window;
  TFileDrop* drop;
  std::vector<Call> calls;
};

TEST_F(FileDropTest, NothingIsServedBeforeLoaded) {
  EXPECT_EQ(drop->HookedWnd(), nullptr);
  EXPECT_TRUE(drop->Accept());
  // An unhooked component leaves the window's acceptance alone, so the test switches it on itself.
  window.setAcceptDrops(true);
  EXPECT_TRUE(DropFiles(&window, {"/a"}));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(window.own_drops, 1);
}

TEST_F(FileDropTest, ThreeFilesAreOneCallInTheirOrder) {
  drop->Loaded();
  EXPECT_EQ(drop->HookedWnd(), &window);
  EXPECT_TRUE(window.acceptDrops());
  // The names are deliberately unsorted, and one holds a blank and Japanese letters, so sorting or
  // splitting would show.
  ASSERT_TRUE(DropFiles(&window, {"/m/c.txt", "/m/a.txt", "/m/日本語 b.mpp"}, {17, 23}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].num, 3);
  EXPECT_EQ(calls[0].files, (QStringList{"/m/c.txt", "/m/a.txt", "/m/日本語 b.mpp"}));
  EXPECT_EQ(calls[0].x, 17);
  EXPECT_EQ(calls[0].y, 23);
  EXPECT_EQ(window.own_drops, 0);  // not passed on
}

TEST_F(FileDropTest, LongNamesArriveWhole) {
  drop->Loaded();
  const QString ascii = "/" + QString(300, 'a');
  // U+65E5 takes 3 bytes in UTF-8: 1 + 1300 * 3 = 3901.
  const QString japanese = "/" + QString(1300, QChar(0x65E5));  // 3901 bytes
  ASSERT_TRUE(DropFiles(&window, {ascii, japanese}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].files, (QStringList{ascii, japanese}));
}

TEST_F(FileDropTest, AcceptChangesArePassedOnOnlyWhileServing) {
  drop->SetAccept(false);  // before serving: only stored
  EXPECT_FALSE(drop->Accept());
  // Set to true first, so that the false seen after Loaded can only come from HookWindow.
  window.setAcceptDrops(true);
  drop->Loaded();
  EXPECT_FALSE(window.acceptDrops());  // handed on by the hook
  drop->SetAccept(true);
  EXPECT_TRUE(window.acceptDrops());
  // Puts the widget out of step with the stored flag; a SetAccept that did not return early on an
  // equal value would turn it on again.
  window.setAcceptDrops(false);
  drop->SetAccept(true);  // the same value: nothing happens
  EXPECT_FALSE(window.acceptDrops());
}

TEST_F(FileDropTest, DragsAreRefusedWhileNotAccepting) {
  drop->Loaded();
  drop->SetAccept(false);
  EXPECT_FALSE(DropFiles(&window, {"/a"}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(FileDropTest, AThrowingHandlerIsReportedAndTheNextDropWorks) {
  RecordingBoxes boxes;
  drop->Loaded();
  bool fail = true;
  drop->OnFileDrop = [&](TFileDrop*, int num, const QStringList& files, int, int) {
    if (fail) throw std::runtime_error("ファイルを読めません: /a");
    calls.push_back({num, files, 0, 0});
  };
  // HookWndProc catches the exception, reports it and still accepts the drop, so nothing is thrown
  // through Qt's event delivery.
  EXPECT_TRUE(DropFiles(&window, {"/a"}));
  EXPECT_EQ(boxes.errors, QStringList{"ファイルを読めません: /a"});
  // The handler captured this by reference, so the same handler now succeeds.
  fail = false;
  EXPECT_TRUE(DropFiles(&window, {"/b"}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].files, QStringList{"/b"});
  EXPECT_EQ(boxes.errors.size(), 1);
}

TEST_F(FileDropTest, NoHandlerFinishesTheDropWithoutEffect) {
  drop->OnFileDrop = nullptr;
  drop->Loaded();
  // DropFiles returns at once without a handler, but the filter still accepts and consumes the
  // event, so the window does not see it.
  EXPECT_TRUE(DropFiles(&window, {"/a"}));
  EXPECT_EQ(window.own_drops, 0);
}

TEST_F(FileDropTest, ControlIsServedInsteadOfTheOwner) {
  drop->Loaded();
  auto* child = new DropWindow;  // a window of its own
  child->resize(50, 50);
  drop->SetControl(child);
  EXPECT_EQ(drop->HookedWnd(), child);
  ASSERT_TRUE(DropFiles(child, {"/c"}));
  EXPECT_EQ(calls.size(), 1u);
  // The owner has its own events back.
  ASSERT_TRUE(DropFiles(&window, {"/w"}));
  // SetControl unhooks before it changes control_, so CurrentWindow still finds the owner and its
  // filter is removed. The owner's drop acceptance stays on, which lets this drop arrive.
  EXPECT_EQ(window.own_drops, 1);
  EXPECT_EQ(calls.size(), 1u);

  // The control goes away: reference and flag dropped, no hook on anything.
  delete child;
  // The destroyed signal reaches Notification, which clears both control_ and accept_.
  EXPECT_EQ(drop->Control(), nullptr);
  EXPECT_FALSE(drop->Accept());
  drop->SetControl(nullptr);  // back to the owner
  EXPECT_EQ(drop->HookedWnd(), &window);
  EXPECT_FALSE(window.acceptDrops());  // the flag stayed cleared
  drop->SetAccept(true);
  ASSERT_TRUE(DropFiles(&window, {"/w2"}));
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(window.own_drops, 1);
}

TEST_F(FileDropTest, DestroyingTheComponentGivesTheWindowItsEventsBack) {
  drop->Loaded();
  delete drop;
  drop = nullptr;
  calls.clear();
  ASSERT_TRUE(DropFiles(&window, {"/a"}));
  // The destructor removes the filter but leaves the window's drop acceptance as it was.
  EXPECT_EQ(window.own_drops, 1);
}

TEST(FileDropNoWindowTest, AnOwnerThatIsNoWindowIsAnError) {
  QObject owner;
  auto* drop = new TFileDrop(&owner);
  try {
    drop->Loaded();
    ADD_FAILURE() << "hooked";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalidate Window Handle in FileDrop");
  }
  // HookWindow throws before it stores the widget, so a failed Loaded leaves nothing hooked.
  EXPECT_EQ(drop->HookedWnd(), nullptr);

  QWidget window;
  QWidget* inner = new QWidget(&window);  // not a window
  auto* drop2 = new TFileDrop(inner);
  EXPECT_THROW(drop2->Loaded(), std::runtime_error);
  // CurrentWindow asks isWindow only of the owner and returns a Control as it is.
  drop2->SetControl(inner);  // a Control needs no window of its own
  EXPECT_EQ(drop2->HookedWnd(), inner);
}

}  // namespace
}  // namespace crvl
