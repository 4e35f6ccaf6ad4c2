// The memory windows from the limits editor's "PROM Utilities" and the "Clone Coin Mech" step of
// a CC or NRI coin set run, through the whole program on the simulated box: the family's window
// opened from the editor, its Close back there with the editor's windows over what the window
// programmed, and a blank mech programmed from a data file before the run measures anything.
#include "quenby/memutils/frmeepromdata.h"
#include "quenby/memutils/frmnridata.h"
#include "quenby/memutils/frmpromdata.h"
#include "sim/ccmech.h"
#include "sim/marssocket.h"
#include "sim/nrimech.h"
#include "tests/quenby/clone_fixture.h"
#include "tests/quenby/datafiles.h"
#include "tests/quenby/memwindow_fixture.h"

#include <QComboBox>

namespace {

using namespace quenby_tests;
using sim::When;

// Adds two steps the tests below share: reaching the limits editor, and a Program whose verify
// read-back is cut short.
struct EditorUtilitiesTest : CloneTest {
    // The limits editor of an Edit Limits wizard on the family's measurement window.
    void editor(const QString& model, const char* list, const char* button)
    {
        openMeasure(model, list, button);
        press(w(), "cmdSpecialUtilities");
        press(w(), "cmdEdit");
        ASSERT_TRUE(editorShown());
        // Cleared so that each test's sent() checks see only the frames after the editor opened,
        // not those of opening it.
        clearSent();
    }
    // The editor's Program on a C120 whose verify read-back stops at word 60 and that answers
    // nothing from then on: readImage holds words 0-59 only.
    void programWithVerifyCutAtWord60(sim::CcMech& cc)
    {
        // The fault is set and both boxes are answered before the press that shows them, in the
        // order it shows them: the read-back's timeout, then the verify failure.
        cc.setFault(sim::CcMech::Fault::Silent, When::from(61));
        answer(plat::mb::OK, "Timeout reading Coin Mech EEPROM");
        answer(plat::mb::OK, "EEPROM Verify FAIL");
        press(ed(), "cmdProgPROM");
    }
};

TEST_F(EditorUtilitiesTest, TheEepromWindowReturnsToTheEditorWithTheEditorsImage)
{
    editor("C120", "cmbCCmech", "cmdCCprog");
    // The editor offers PROM Utilities for this family; the press below opens the EEPROM window
    // over it.
    EXPECT_TRUE(ed().isEnabled("cmdPROMutilities"));
    const quenby::Image editorImage = p->memory.images.progImage;
    auto& cc = mech<sim::CcMech>();
    press(ed(), "cmdPROMutilities");
    EXPECT_TRUE(sent().startsWith("JJ"));
    quenby::frmEEPROMdata* ee = p->eepromDataIfLoaded();
    ASSERT_TRUE(ee && ee->isVisible());
    EXPECT_TRUE(editorShown()) << "the editor stays behind it";
    // While the window is open the main window stays hidden and its own EEPROM button stays
    // disabled, so the window cannot be opened a second time from there.
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(mainC().isEnabled("cmdCCprom"));

    // The file is the mech's own memory with one word changed, so word 30 alone shows whether the
    // window's write reached both the mech and the program's image.
    std::vector<quint16> words = cc.words();
    words[30] = 0x0A0B;
    writeCoinSet("file.txt", eepromFile(words));
    answerFile(coinSet("file.txt"));
    answer(plat::mb::OK, "Confirm overwrite EEPROM");
    answer(plat::mb::OK, "EEPROM Verified OK");
    press(ee->controls(), "cmdProgramme");
    EXPECT_EQ(cc.word(30), 0x0A0B);
    EXPECT_EQ(p->memory.images.progImage[30], 0x0A0B);
    clearSent();
    press(ee->controls(), "cmdBye");
    // The Close sends only W: nothing is read or written on the way back to the editor.
    EXPECT_EQ(sent(), "W");
    EXPECT_FALSE(p->eepromDataIfLoaded());
    // Built again over what the window wrote: the file's word 30 is channel 9's window, which the
    // editor's limits give again; the checksum word keeps the byte sum the mech now has.
    const quenby::Image& image = p->memory.images.progImage;
    // The compare stops before word 127, the checksum word, so its new byte-sum value does not
    // fail the check.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 127, editorImage.begin())) << "the editor's windows";
    EXPECT_TRUE(editorShown());
    EXPECT_FALSE(main().isVisible());
}

TEST_F(EditorUtilitiesTest, AnEepromWindowWhoseReadWasCutGivesTheEditorNoImageOverIt)
{
    editor("C120", "cmbCCmech", "cmdCCprog");
    auto& cc = mech<sim::CcMech>();
    const std::vector<quint16> before = cc.words();
    press(ed(), "cmdPROMutilities");
    quenby::frmEEPROMdata* ee = p->eepromDataIfLoaded();
    ASSERT_TRUE(ee && ee->isVisible());
    // The window's own read stops at word 60; the Close reads the mech again, whole this time.
    cc.setFault(sim::CcMech::Fault::Silent, When::from(61));
    answer(plat::mb::OK, "Timeout reading Coin Mech EEPROM");
    press(ee->controls(), "cmdReadPROM");
    // Healed before the Close, so the read the Close makes gets every word this time.
    cc.setFault(sim::CcMech::Fault::Silent, When::never());
    clearSent();
    press(ee->controls(), "cmdBye");
    EXPECT_TRUE(sent().startsWith("J")) << "read again";
    EXPECT_TRUE(sent().endsWith("W"));
    answer(plat::mb::OK, "EEPROM Verified OK");
    press(ed(), "cmdProgPROM");
    EXPECT_EQ(cc.words(), before) << "the mech keeps every word the editor did not change";

    // The Close's read is cut as well: the editor keeps its own image and programs nothing until
    // Restore Limits has read the mech whole.
    press(ed(), "cmdPROMutilities");
    ee = p->eepromDataIfLoaded();
    ASSERT_TRUE(ee && ee->isVisible());
    cc.setFault(sim::CcMech::Fault::Silent, When::from(61));
    answer(plat::mb::OK, "Timeout reading Coin Mech EEPROM");
    press(ee->controls(), "cmdReadPROM");
    // This second timeout is the Close's own read, the fault still being in place.
    answer(plat::mb::OK, "Timeout reading Coin Mech EEPROM");
    answer(plat::mb::OK, "Press Restore Limits to read the mech again before programming.");
    press(ee->controls(), "cmdBye");
    cc.setFault(sim::CcMech::Fault::Silent, When::never());
    EXPECT_TRUE(editorShown());
    // Program shows the same box again, and the check below shows it sends no write frame.
    answer(plat::mb::OK, "Press Restore Limits to read the mech again before programming.");
    clearSent();
    press(ed(), "cmdProgPROM");
    // Only write frames are counted, so whatever else Program sends does not fail the check.
    EXPECT_TRUE(MemoryWindowTest::writeFrames(sent()).isEmpty());
    // Restore reads the mech again, now answering, so the following Program has a whole image to
    // write.
    press(ed(), "cmdRestore");
    answer(plat::mb::OK, "EEPROM Verified OK");
    press(ed(), "cmdProgPROM");
    EXPECT_EQ(cc.words(), before);
}

TEST_F(EditorUtilitiesTest, AnEepromReadCutAtOpeningOpensNoWindowOverTheEditor)
{
    editor("435", "cmbCCmech", "cmdCCprog");
    auto& cc = mech<sim::CcMech>();
    const std::vector<quint16> before = cc.words();
    const quenby::Image editorImage = p->memory.images.progImage;
    // From word 50 on the mech is silent, so the read for the window holds words 0-49 only.
    cc.setFault(sim::CcMech::Fault::Silent, When::from(51));
    answer(plat::mb::OK, "Timeout reading Coin Mech EEPROM");
    press(ed(), "cmdPROMutilities");
    cc.setFault(sim::CcMech::Fault::Silent, When::never());
    // Passes whether the window was never loaded or loaded and left hidden.
    EXPECT_FALSE(p->eepromDataIfLoaded() && p->eepromDataIfLoaded()->isVisible()) << "no window on words 0-49";
    EXPECT_TRUE(sent().endsWith("W"));
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(p->memory.images.progImage, editorImage);
    // Enabled again, unlike while a window is open, because no window opened.
    EXPECT_TRUE(mainC().isEnabled("cmdCCprom"));
    answer(plat::mb::OK, "EEPROM Verified OK");
    press(ed(), "cmdProgPROM");
    EXPECT_EQ(cc.words(), before);
}

TEST_F(EditorUtilitiesTest, AnEditAfterACutVerifyIsProgrammedOverTheWholeMemory)
{
    editor("C120", "cmbCCmech", "cmdCCprog");
    auto& cc = mech<sim::CcMech>();
    const std::vector<quint16> before = cc.words();
    programWithVerifyCutAtWord60(cc);
    cc.setFault(sim::CcMech::Fault::Silent, When::never());
    // Cell 0 is the low limit of the first channel's first parameter: cells run low, high for each
    // parameter, as the day tests' edit() lays them out.
    ed().setText("txtProm", "11", 0);
    press(ed(), "cmdChangeLimits");
    answer(plat::mb::OK, "EEPROM Verified OK");
    press(ed(), "cmdProgPROM");
    // Words 60 to 126 are those the cut verify never read back; they must still be the mech's own
    // after the edit is programmed.
    for (int a = 60; a < 127; ++a)
        EXPECT_EQ(cc.word(a), before[size_t(a)]) << "word " << a;
    EXPECT_TRUE(cc.byteSumOk());
    EXPECT_NE(cc.words(), before) << "the edit went in";
}

TEST_F(EditorUtilitiesTest, AProgramWhoseReadIsCutAgainWritesNothingAndReadsNoMore)
{
    editor("C120", "cmbCCmech", "cmdCCprog");
    auto& cc = mech<sim::CcMech>();
    const std::vector<quint16> before = cc.words();
    programWithVerifyCutAtWord60(cc); // and the mech answers no more
    ed().setText("txtProm", "11", 0);
    press(ed(), "cmdChangeLimits");
    clearSent();
    // The fault set in programWithVerifyCutAtWord60 is left in place, so Program's read times out
    // too and the write that follows is refused.
    answer(plat::mb::OK, "Timeout reading Coin Mech EEPROM");
    answer(plat::mb::OK, " 311 Error Writing EEPROM : ");
    press(ed(), "cmdProgPROM");
    EXPECT_EQ(cc.words(), before);
    EXPECT_EQ(sent().count("#80"), 1) << "the read's logon, and no read-back after the refused write";
    // After the refused write the validator test stays disabled.
    EXPECT_FALSE(ed().isEnabled("cmdValtest"));
}

TEST_F(EditorUtilitiesTest, RestoreAfterACutVerifyKeepsTheWindowsOfTheWholeRead)
{
    editor("C120", "cmbCCmech", "cmdCCprog");
    auto& cc = mech<sim::CcMech>();
    const std::vector<quint16> before = cc.words();
    // Cut far earlier than word 60, so the verify read-back holds only words 0-9 and nearly every
    // channel's windows must come from Restore's read.
    cc.setFault(sim::CcMech::Fault::Silent, When::from(11));
    answer(plat::mb::OK, "Timeout reading Coin Mech EEPROM");
    answer(plat::mb::OK, "EEPROM Verify FAIL");
    press(ed(), "cmdProgPROM");
    cc.setFault(sim::CcMech::Fault::Silent, When::never());
    press(ed(), "cmdRestore");
    answer(plat::mb::OK, "EEPROM Verified OK");
    press(ed(), "cmdProgPROM");
    EXPECT_EQ(cc.words(), before) << "every channel keeps the windows the mech held";
}

TEST_F(EditorUtilitiesTest, TheNriWindowReadsTheMechAndReturnsToTheEditor)
{
    editor("G13-6000", "cmbNRImech", "cmdNRIprog");
    press(ed(), "cmdPROMutilities");
    EXPECT_TRUE(sent().startsWith("JJ"));
    // X1B marks the memory read the window is filled from.
    EXPECT_TRUE(sent().contains("X1B")) << "the memory read for its window";
    quenby::frmNRIdata* nri = p->nriDataIfLoaded();
    ASSERT_TRUE(nri && nri->isVisible());
    EXPECT_FALSE(mainC().isEnabled("cmdNRIprom"));
    EXPECT_TRUE(p->memory.nri.linesAreTheMechsOf("G13-6000")) << "a file of some records may keep the others";
    clearSent();
    nri->close(); // the close box
    // The close box is not a button press, so the test waits for its handling to run before
    // reading sent().
    wait(20);
    EXPECT_EQ(sent(), "W");
    EXPECT_TRUE(editorShown());
    EXPECT_FALSE(main().isVisible());
}

TEST_F(EditorUtilitiesTest, ThePromViewShowsTheImageLastReadAtTheEditorsLockedSize)
{
    openMars("ME111", true, {1});
    editMars();
    press(ed(), "cmdPROMutilities");
    // The PROM view shows what the program already holds and sends nothing beyond the JJ of
    // opening it.
    EXPECT_EQ(sent(), "JJ") << "nothing is read for it";
    quenby::frmPROMdata* view = p->promDataIfLoaded();
    ASSERT_TRUE(view && view->isVisible());
    plat::NamedControls& v = view->controls();
    // The size list is locked, so the view cannot be switched away from the editor's size while
    // the editor is open.
    EXPECT_FALSE(v.isEnabled("cmbSize"));
    EXPECT_EQ(v.text("cmbSize"), "2K");
    EXPECT_EQ(v.items("cmbDisplay").size(), 4);
    EXPECT_FALSE(v.text("lblPROM2").isEmpty()) << "the image to program";
    EXPECT_FALSE(mainC().isEnabled("cmdPROMutilities"));
    press(v, "cmdBye");
    // Closing adds only W to what opening sent.
    EXPECT_EQ(sent(), "JJW");
    EXPECT_TRUE(ed().isEnabled("cmdPROMutilities"));
    // Both the editor's and the main window's PROM Utilities buttons are enabled again once the
    // view is closed.
    EXPECT_TRUE(mainC().isEnabled("cmdPROMutilities"));
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(p->memory.promSize, 1);
}

TEST_F(EditorUtilitiesTest, CloneCoinMechProgrammesABlankCcMechBeforeTheRun)
{
    openMeasure("C120", "cmbCCmech", "cmdCCprog");
    EXPECT_TRUE(w().isEnabled("chkduplicate"));
    box.swapMech("C120", true);
    // A new simulated C120 gives the typical words the clone file is built from.
    const std::vector<quint16> typical = sim::CcMech("C120").words();
    writeCoinSet("clone.txt", eepromFile(typical));
    // Ticking chkduplicate makes Open Coinset first program the mech from a data file; the answers
    // below follow that order: the data file, the overwrite confirm, the verify, then the coin set
    // file.
    w().setValue("chkduplicate", 1);
    answerFile(coinSet("clone.txt"));
    answer(plat::mb::OK, "Confirm overwrite EEPROM");
    answer(plat::mb::OK, "EEPROM Verified OK");
    answerFile(QString()); // the coin set: none chosen, the run ends quietly
    press(w(), "cmdOpenCoinset");
    EXPECT_EQ(mech<sim::CcMech>().words(), typical);
    EXPECT_EQ(ts.dialogs->fileDialogs.back(), "open|Open Coinset File|*.cst|" + ts.folder() + "/CoinSets/")
        << "the run went on";
}

TEST_F(EditorUtilitiesTest, CloneCoinMechWritesTheSecondMechOfTheSessionAsWholeAsTheFirst)
{
    openMeasure("C120", "cmbCCmech", "cmdCCprog");
    std::vector<quint16> words = sim::CcMech("C120").words();
    words[30] = 0x0A0B;
    writeCoinSet("clone.txt", eepromFile(words));
    w().setValue("chkduplicate", 1);
    // Each round swaps in a fresh mech and clones again, and the check holds the second mech to
    // every word of the file, as the first.
    for (int n = 1; n <= 2; ++n) {
        box.swapMech("C120", true);
        answerFile(coinSet("clone.txt"));
        answer(plat::mb::OK, "Confirm overwrite EEPROM");
        answer(plat::mb::OK, "EEPROM Verified OK");
        answerFile(QString());
        press(w(), "cmdOpenCoinset");
        EXPECT_EQ(mech<sim::CcMech>().words(), words) << "mech " << n;
    }
}

TEST_F(EditorUtilitiesTest, RoutingProgrammedInTheEepromWindowSurvivesTheEditorsProgramming)
{
    // A coin set with a route record: the editor's image carries the set's routing (coin 1: 1).
    openMeasure("435", "cmbCCmech", "cmdCCprog");
    writeCoinSet("r.cst", set435(true));
    answerFile(coinSet("r.cst"));
    // Three readings of 100 on each parameter are gathered for the set's one coin.
    gatherYes("a", Readings(3, Reading{100, 100, 100, 100, 100}));
    answer(plat::mb::OK, "Data Gathering Complete");
    press(w(), "cmdOpenCoinset");
    ASSERT_TRUE(editorShown());
    // Word 128 of the editor's image carries the set's routing before the window is opened.
    ASSERT_EQ(p->memory.images.progImage[128], 1);
    auto& cc = mech<sim::CcMech>();
    press(ed(), "cmdPROMutilities");
    quenby::frmEEPROMdata* ee = p->eepromDataIfLoaded();
    ASSERT_TRUE(ee && ee->isVisible());
    plat::NamedControls& v = ee->controls();
    v.setValue("cmbDisplay", 2);
    // QComboBox emits activated only on a user's choice, not when its index is set, so the test
    // emits it to make the window act on the new display choice.
    emit v.get<QComboBox>("cmbDisplay")->activated(2);
    v.setText("txtSort", "d", 63); // the mech holds a path that has no letter
    const QStringList paths{"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
        v.setText("txtSort", paths[i], i);
    answer(plat::mb::OK, "Confirm overwrite EEPROM");
    answer(plat::mb::OK, "EEPROM Verified OK");
    press(v, "cmdRouting");
    // The window wrote the new routing to the mech before the editor programs over it.
    ASSERT_EQ(cc.word(128), 0x0123);
    press(v, "cmdBye");
    ASSERT_TRUE(editorShown());

    answer(plat::mb::OK, "EEPROM Verified OK");
    press(ed(), "cmdProgPROM");
    EXPECT_EQ(cc.word(128), 0x0123) << "coin 1's paths as the window programmed them";
    // 20 * 256 + 10 is a high limit of 20 in the upper byte and a low of 10 in the lower, the hi
    // << 8 | lo layout the day tests also build.
    EXPECT_EQ(cc.word(16), 20 * 256 + 10) << "the set's window";
    EXPECT_TRUE(cc.byteSumOk());
}

TEST_F(EditorUtilitiesTest, CloneCoinMechRefusesAPartialNriFileAndTheRunStops)
{
    openMeasure("G13-6000", "cmbNRImech", "cmdNRIprog");
    box.swapMech("G13-6000", true);
    // A single record line where the clone needs all 28, so the file is refused before anything
    // reaches the mech.
    writeCoinSet("part.txt", "5,\"0A14\"\r\n");
    w().setValue("chkduplicate", 1);
    answerFile(coinSet("part.txt"));
    answer(plat::mb::OK, "record 1 missing; all 28 needed");
    press(w(), "cmdOpenCoinset");
    // Only the data file was asked for: the run stopped before asking for a coin set.
    EXPECT_EQ(ts.dialogs->fileDialogs.size(), 1u) << "no coin set asked for";
    EXPECT_TRUE(sent().isEmpty());

    const sim::NriMech typical("G13-6000");
    writeCoinSet("whole.txt", nriFileOf(typical));
    answerFile(coinSet("whole.txt"));
    answer(plat::mb::OK, "Confirm overwrite Memory");
    answer(plat::mb::OK, "Data Written OK");
    answerFile(QString());
    press(w(), "cmdOpenCoinset");
    // The whole file is accepted and its record 4 reaches the mech, with no memory window opened.
    EXPECT_EQ(mech<sim::NriMech>().record(4), typical.record(4));
    EXPECT_FALSE(p->nriDataIfLoaded()) << "no window for it";
}

} // namespace

namespace {

TEST_F(EditorUtilitiesTest, RestoreAfterTheEepromWindowsReadStoppedReadsTheMechAgain)
{
    editor("C120", "cmbCCmech", "cmdCCprog");
    auto& cc = mech<sim::CcMech>();
    const quenby::Image editorImage = p->memory.images.progImage;
    cc.setFault(sim::CcMech::Fault::BadCheckByte, sim::When::always());
    answer(plat::mb::OK); // the read's own report of the bad word
    press(ed(), "cmdPROMutilities");
    quenby::frmEEPROMdata* ee = p->eepromDataIfLoaded();
    // Whether or not the window opens after a read that reported a bad word, the test gets back to
    // the editor.
    if (ee)
        press(ee->controls(), "cmdBye");
    ASSERT_TRUE(editorShown());
    ASSERT_FALSE(p->memory.images.holdsWholeMemoryOf("C120"));

    // Cleared before Restore, so its read gets every word and the image can hold the whole memory
    // again.
    cc.setFault(sim::CcMech::Fault::BadCheckByte, sim::When::never());
    clearSent();
    press(ed(), "cmdRestore");
    EXPECT_FALSE(sent().isEmpty()) << "the mech read again";
    EXPECT_TRUE(p->memory.images.holdsWholeMemoryOf("C120"));
    const quenby::Image& image = p->memory.images.progImage;
    // Restore's whole read gives back the mech's own windows, the same as the editor's image
    // before the bad read.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 127, editorImage.begin())) << "the mech's own windows";
}

} // namespace

namespace {

TEST_F(EditorUtilitiesTest, AnNriReadCutByALostPortOpensNoWindowOverTheEditor)
{
    editor("G13-6000", "cmbNRImech", "cmdNRIprog");
    box.setFault(sim::QuenbyBox::Fault::HangUpOnByteIn, When::from(40)); // a few records in
    answer(plat::mb::OK, "The connection to the programmer box on COM1 was lost.");
    press(ed(), "cmdPROMutilities");
    // Only the lost-connection box is shown for the cut read.
    EXPECT_EQ(boxesShown(), 1);
    EXPECT_FALSE(p->nriDataIfLoaded() && p->nriDataIfLoaded()->isVisible()) << "no window on a part of the memory";
    EXPECT_TRUE(editorShown());
    // The main window's NRI memory button is enabled again, as no window was left open.
    EXPECT_TRUE(mainC().isEnabled("cmdNRIprom"));
}

} // namespace
