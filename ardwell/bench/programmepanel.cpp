/*
 * Runs the programme-mode panel on top of an EepromJob that owns the mech's EEPROM image.
 * cmdProgramme_Click powers the mech, reads the image, backs it up and swaps the main frames for
 * the programme frame. The lamps show, from that image, which channels are programmed. Coin value,
 * clear-one and clear-all edits go to the job, which keeps them pending, and cmdProg_Click writes
 * them, returning to the main selection only when the write succeeded. Each handler runs inside
 * plat::trap, so an exception ends in link_.showError with the handler's context string rather
 * than leaving the click.
 */
#include "ardwell/bench/programmepanel.h"

#include "ardwell/bench/clearing.h"
#include "ardwell/bench/coinsettings.h"
#include "ardwell/bench/wordmap.h"
#include "ardwell/bench/lamps.h"
#include "ardwell/link/eepromjob.h"
#include "ardwell/link/link.h"
#include "ardwell/link/linkstate.h"
#include "platform/dialogs.h"
#include "platform/runtimeerror.h"
#include "platform/view.h"

namespace ardwell {

namespace {

// Lamp fills: the first for a channel whose record is programmed, the second for one that is not.
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kWhite = 0xFFFFFF;

// Prefixes handed to link_.showError, naming the routine whose trap caught the exception.
const QString kLaunchContext = QStringLiteral("Error Launching Programme routine : ");
const QString kProgContext = QStringLiteral("Error Programming Mech button routine : ");
const QString kWindowsContext = QStringLiteral("Error Updating Coin Windows display routine : ");
const QString kClearContext = QStringLiteral("Error Clearing Coin Windows routine : ");

} // namespace

// Lamps sit 360 twips apart from a left of 360: lamp 0 at 360, lamp 15 at 5760, each 135 square.
TwipsRect coinLampRect(int i) { return {360 + 360 * i, 600, 135, 135}; }

// Each label starts 120 twips left of its lamp and is 375 wide, so it spans the lamp: label 2 at
// 960 around lamp 2 at 1080.
TwipsRect coinLampLabelRect(int i) { return {240 + 360 * i, 240, 375, 255}; }

// In each group the first set option wins, and the group's last value is taken when none is set.
// With no optOld* set the discrimination is Type1; with neither optWindow option set the
// performance is VeryTight.
LearningOptions learningOptions(const plat::View& v)
{
    LearningOptions o;
    o.model = currentModel(v);
    if (v.value(QStringLiteral("optOld")))
        o.discrim = DiscrimType::Type2;
    else if (v.value(QStringLiteral("optOld2")))
        o.discrim = DiscrimType::Type3;
    else if (v.value(QStringLiteral("optOld3")))
        o.discrim = DiscrimType::Type4;
    else
        o.discrim = DiscrimType::Type1;
    if (v.value(QStringLiteral("optWindow1")))
        o.performance = Performance::Standard;
    else if (v.value(QStringLiteral("optWindow2")))
        o.performance = Performance::Tight;
    else
        o.performance = Performance::VeryTight;
    if (v.value(QStringLiteral("optStandard")))
        o.coinType = CoinType::Standard;
    else if (v.value(QStringLiteral("OptbiMetallic")))
        o.coinType = CoinType::BiMetallic;
    else
        o.coinType = CoinType::BiMetallic2;
    return o;
}

// st_ is the link's own state, so commsError read here is the one the link sets during a job.
ProgrammePanel::ProgrammePanel(Link& link, plat::View& view, EepromJob& job, BenchState& bench, TestPanelState& reports,
                                const plat::Services& services)
    : link_(link), view_(view), job_(job), st_(link.state()), bench_(bench), reports_(reports), svc_(services)
{
}

// Read from the view on every call, so a model chosen since the panel was built takes effect at
// once.
Model ProgrammePanel::model() const { return currentModel(view_); }

int ProgrammePanel::box(const QString& text, int style, const QString& title)
{
    return svc_.dialogs->msgBox(text, style, title);
}

// ---- Layout, controls and lamps ----

void ProgrammePanel::setupProgrammePanel()
{
    plat::View& v = view();
    const ProgrammeLayout l = programmeLayout(model());
    // A module type counts only for the model whose panel shows it: chosen for a 126, it would
    // scale another model's HFD window where the user cannot see it.
    if (!modelEntry(model()).discrimFrameShown) {
        // Clearing all three optOld options also makes learningOptions fall back to Type1.
        for (const char* o : {"optOld", "optOld2", "optOld3"})
            v.setValue(QString::fromLatin1(o), 0);
        v.setValue(QStringLiteral("optNormal"), 1);
    }
    for (const char* f : {"txtCoinValueP", "lblCV", "lblSFP", "lblSF"})
        v.setVisible(QString::fromLatin1(f), l.coinValueShown);
    // An optional hook; the frame is only placed when one is set.
    if (placeProgrammedFrame)
        placeProgrammedFrame(l.frameLeft, l.frameWidth);
    // All 16 lamps are numbered 1..16; those at or beyond the layout's lamp count are hidden, e.g.
    // a count of 12 hides 13..16.
    for (int i = 0; i < 16; ++i) {
        v.setText(QStringLiteral("lblWind"), QString::number(i + 1), i);
        v.setVisible(QStringLiteral("shpCoinWindow"), i < l.lampCount, i);
        v.setVisible(QStringLiteral("lblWind"), i < l.lampCount, i);
    }
}

// Kept disabled through the EEPROM read and enabled again only after a successful read, in
// cmdProgramme_Click.
void ProgrammePanel::enableProgrammeControls(bool enabled)
{
    // The 340's coin value box with them: a value typed while a job works on the image would be
    // lost under it.
    for (const char* c : {"cmdCoinData", "cmdClearWindows", "cmdProg", "cmdExitProgramme", "cmdClearOne",
                          "cmbCoinNumber", "cmbCoinCount", "txtCoinValueP"})
        view().setEnabled(QString::fromLatin1(c), enabled);
}

// An exception part-way leaves the remaining lamps with their old fills and is reported under
// kWindowsContext.
void ProgrammePanel::updateCoinWindows()
{
    plat::trap(
        [&] {
            const Model m = model();
            // The lamps of the listed channels: a PCA shows 16 but colours 1..12.
            for (int idx = 0; idx < modelEntry(m).listedChannels; ++idx)
                view().setFill(QStringLiteral("shpCoinWindow"),
                               recordProgrammed(job_.image(), m, idx) ? kRed : kWhite, idx);
            if (programmeLayout(m).coinValueShown)
                showCoinValue();
        },
        [&](const std::exception& e) { link_.showError(kWindowsContext, e); });
}

// Shows the chosen channel's coin value byte and the image's scaling factor.
void ProgrammePanel::showCoinValue()
{
    const int idx = view().value(QStringLiteral("cmbCoinNumber"));
    if (idx < 0)
        return; // no channel chosen: nothing to show
    view().setText(QStringLiteral("txtCoinValueP"), QString::number(coinValueByte(job_.image(), idx)));
    view().setText(QStringLiteral("lblSFP"), QString::number(scalingFactor(job_.image())));
}

void ProgrammePanel::cmbCoinNumber_Click()
{
    if (programmeLayout(model()).coinValueShown)
        showCoinValue();
}

// Every change of the box stores into the image at once and so marks the changes pending.
void ProgrammePanel::txtCoinValueP_Change()
{
    const int idx = view().value(QStringLiteral("cmbCoinNumber"));
    // Kept to the byte: 999 stores 255, a negative or empty box 0.
    job_.storeCoinValue(idx, fieldNumber(view().text(QStringLiteral("txtCoinValueP")), 255));
}

// ---- Clearing windows ----

void ProgrammePanel::cmdClearOne_Click()
{
    plat::trap(
        [&] {
            const Model m = model();
            // The combo index is 0-based and the coin 1-based: index 0 is coin 1, and no selection
            // (-1) gives coin 0.
            const int coin = view().value(QStringLiteral("cmbCoinNumber")) + 1;
            const std::optional<QString> question = clearOneQuestion(m, coin);
            if (!question)
                return; // no channel chosen: nothing to clear, nothing to ask
            // Anything but OK leaves the image as it was, with nothing new pending.
            if (box(*question, plat::mb::OKCancel | plat::mb::Exclamation, kConfirmTitle) != plat::mb::OK)
                return;
            job_.clearWindow(coin);
            updateCoinWindows();
        },
        [&](const std::exception& e) { link_.showError(kClearContext, e); });
}

void ProgrammePanel::cmdClearWindows_Click()
{
    plat::trap(
        [&] {
            if (box(kClearAllQuestion, plat::mb::OKCancel | plat::mb::Exclamation, kConfirmTitle) != plat::mb::OK)
                return;
            job_.clearAllWindows();
            updateCoinWindows();
        },
        [&](const std::exception& e) { link_.showError(kClearContext, e); });
}

// ---- Entering programme mode and writing ----

void ProgrammePanel::cmdProgramme_Click()
{
    plat::View& v = view();
    // Stays false when the first trap throws, so the failure path below also runs after an
    // exception.
    bool ok = false;
    plat::trap(
        [&] {
            enableMainButtons(view(), false);
            setupProgrammePanel();
            // Standard performance is selected before the read, and again once the panel is shown.
            v.setValue(QStringLiteral("optWindow1"), 1);
            enableProgrammeControls(false);
            link_.mechPower(true);
            // False when the logon failed, a comms error occurred, the mech stopped answering or
            // any word of the model's range was left unread.
            ok = job_.readMechEeprom();
        },
        [&](const std::exception& e) { link_.showError(kLaunchContext, e); });
    // The failure path hides the progress display, gives back the main buttons and powers the mech
    // down, leaving the programme frame unshown.
    if (!ok) {
        plat::trap(
            [&] {
                // A mech that stopped answering has said where, and that the read failed.
                if (!job_.mechStoppedAnswering())
                    box(QStringLiteral("Checksum Error reading EEPROM"), plat::mb::Information | plat::mb::OKOnly,
                        QStringLiteral("Error"));
                v.setVisible(QStringLiteral("lblProgress"), false);
                v.setVisible(QStringLiteral("prgProg"), false);
                enableMainButtons(view(), true);
                link_.mechPower(false);
            },
            [&](const std::exception& e) { link_.showError(kLaunchContext, e); });
        return;
    }
    plat::trap(
        [&] {
            // The backup comes before the panel is shown; autosaveEeprom reports its own failures,
            // so the panel opens without a backup.
            job_.autosaveEeprom();
            updateCoinWindows();
            enableProgrammeControls(true);
            for (const char* f : {"frmTest", "frmPCAtest", "frm340test", "frmMain1", "frmAdjust", "cmdCancelOp"})
                v.setVisible(QString::fromLatin1(f), false);
            v.setVisible(QStringLiteral("frmProgramme"), true);
            v.setVisible(QStringLiteral("frmOld"), modelEntry(model()).discrimFrameShown);
            v.setVisible(QStringLiteral("cmdExitProgramme"), true);
            // Channel 0 is selected and its click handler called directly, so the coin value box
            // holds that channel's value.
            v.setValue(QStringLiteral("cmbCoinNumber"), 0);
            cmbCoinNumber_Click();
            v.setValue(QStringLiteral("cmbCoinCount"), 2);
            v.setValue(QStringLiteral("optStandard"), 1);
            v.setValue(QStringLiteral("optWindow1"), 1);
        },
        [&](const std::exception& e) { link_.showError(kLaunchContext, e); });
}

void ProgrammePanel::cmdProg_Click()
{
    // The verify puts back the image it checked, and a written image counts as unchanged: a
    // coin value typed meanwhile would vanish from both. The box takes none until the job is done.
    const QString valueBox = QStringLiteral("txtCoinValueP");
    // Saved so the box goes back to how it was whatever the write's outcome; the trap catches
    // exceptions, so the restore always runs.
    const bool valueBoxEnabled = view().isEnabled(valueBox);
    view().setEnabled(valueBox, false);
    plat::trap(
        [&] {
            // Mode 0 writes up to the model's programmeTop, not the whole EEPROM.
            const WriteResult result = job_.programmeMechCommand(0);
            // The mech is powered down whether the write succeeded or not.
            link_.mechPower(false);
            if (st_.commsError || result == WriteResult::Failed)
                return; // the panel stays as it is, the changes pending
            // Only a verified write reaches here: the main selection comes back and the serial
            // number labels shown by the autosave are hidden.
            enableMainButtons(view(), true);
            view().setVisible(QStringLiteral("lblSerNo"), false);
            view().setVisible(QStringLiteral("lblSN"), false);
            view().setVisible(QStringLiteral("frmMain1"), true);
            // Back in the main selection the mech is off: the panel goes with programme mode.
            view().setVisible(QStringLiteral("frmProgramme"), false);
        },
        [&](const std::exception& e) { link_.showError(kProgContext, e); });
    view().setEnabled(valueBox, valueBoxEnabled);
}

} // namespace ardwell
