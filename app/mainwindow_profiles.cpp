// The main window's side of profiles: opening the selectors, loading a profile
// into the dose plan, dropping it, and keeping track of it while the store changes.
#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/mainwindowui.h"
#include "device/devicemirror.h"
#include "device/runcontrol.h"
#include "dialogs/profileselectordialog.h"
#include "profiles/profileimages.h"
#include "profiles/profilestore.h"
#include "supervisor/supervisorlock.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

void MainWindow::on_pasteButton_clicked()
{
    openSelector(QStringLiteral("Паста"), &pasteSelectorOpen);
}

void MainWindow::on_fluxButton_clicked()
{
    openSelector(QStringLiteral("Флюс"), &fluxSelectorOpen);
}

void MainWindow::openSelector(const QString &group, bool *openFlag)
{
    if (*openFlag)
        return;
    *openFlag = true;
    auto *selector = new ProfileSelectorDialog(group, profileStore, this, env.dialogServices());
    connect(selector, &ProfileSelectorDialog::profileLoaded, this, &MainWindow::applyProfile);
    connect(selector, &ProfileSelectorDialog::profileSaved, this, &MainWindow::onStoredProfileSaved);
    connect(selector, &ProfileSelectorDialog::profileRemoved, this, &MainWindow::onStoredProfileRemoved);
    // Adding, editing and deleting follow the supervisor lock; the editor and the
    // delete question hold its idle time while open.
    selector->setEditingAllowed(!supervisorLock->isLocked());
    connect(selector, &ProfileSelectorDialog::editingRefused, supervisorLock, &SupervisorLock::admit);
    connect(selector, &ProfileSelectorDialog::editingDialogOpen, supervisorLock, &SupervisorLock::holdIdle);
    connect(selector, &QDialog::finished, this, [selector, openFlag] {
        selector->deleteLater();
        *openFlag = false;
    });
    selector->show();
}

void MainWindow::applyProfile(const Profile &profile)
{
    if (profile.steps.isEmpty()) {
        appendLog(QStringLiteral("⚠️ Профиль не содержит шагов"));
        return;
    }
    profileApplying = true;
    runControl->dropBoost();
    runControl->loadPlan(profile);
    const int lastWork = profile.steps.last().work;
    const int lastRepeat = profile.steps.last().repeat;

    ui->workSpinBox->setValue(lastWork);
    ui->repeatSpinBox->setValue(lastRepeat);
    mirror->repeatCount = lastRepeat;
    if (mirror->mode == 0)
        mirror->dispenserWork = runControl->normalWork;
    else
        mirror->vacuumWork = runControl->normalWork;
    // The mirror now holds the recipe, which loading does not send to the device.
    mirror->deviceSettingsKnown = false;

    const RunControl &dose = *runControl;
    const QString plan = dose.profileBoost
                             ? QStringLiteral("WORK: %1 мс-REPEAT: %2, WORK: %3 мс-REPEAT: %4")
                                   .arg(dose.normalWork)
                                   .arg(dose.normalRepeat)
                                   .arg(dose.boostWork)
                                   .arg(dose.boostRepeat)
                             : QStringLiteral("WORK: %1 мс, REPEAT: %2").arg(lastWork).arg(lastRepeat);
    appendLog(QStringLiteral("📦 Загружен профиль: ") + profile.name + QStringLiteral(" (") + profile.type +
              QStringLiteral(") (") + plan + QLatin1Char(')'));

    showLoadedProfileCaption(QStringLiteral("📦 ") + profile.name + QStringLiteral(" (") + profile.type +
                             QLatin1Char(')'));

    ui->profileIconLabel->setScaledContents(true);
    ui->profileIconLabel->setPixmap(loadProfilePicture(profile.imageName, env.picturesFolder));

    // The profile itself first: of two profiles sharing name, type and group, the
    // one loaded is the one reloaded after a run.
    const QList<Profile> &stored = profileStore->profiles();
    int found = int(stored.indexOf(profile));
    for (int i = 0; found < 0 && i < stored.size(); ++i) {
        const Profile &p = stored.at(i);
        if (p.name == profile.name && p.type == profile.type && p.group == profile.group)
            found = i;
    }
    if (found >= 0) {
        currentProfileIndex = found;
        loadedProfile = stored.at(found);
    }
    profileApplying = false;
}

void MainWindow::resetProfile()
{
    currentProfileIndex = -1;
    ui->selectedProfileLabel->setProperty("wholeText", QVariant());
    ui->selectedProfileLabel->setToolTip(QString());
    ui->selectedProfileLabel->setText(QStringLiteral("Профиль: ---"));
    ui->selectedProfileLabel->setStyleSheet(QString::fromUtf8(Looks::NoProfileLabelStyle));
    ui->profileIconLabel->clear();
    runControl->dropBoost();
}

// Parameters changed away from the loaded recipe: it no longer describes what is
// dosed, so it is dropped, and the log says so.
void MainWindow::dropChangedProfile()
{
    if (currentProfileIndex == -1)
        return;
    resetProfile();
    appendLog(QStringLiteral("⚠️ Параметры изменены, профиль сброшен"));
}

// The dialogs add, edit and delete profiles, and the store re-sorts after each
// change: the loaded profile is found again (followed through an edit, even a
// rename) or, when it was deleted, dropped.
void MainWindow::onStoredProfileSaved(int oldIndex, const Profile &saved)
{
    if (currentProfileIndex < 0)
        return;
    const bool loadedOneEdited = oldIndex == currentProfileIndex;
    if (loadedOneEdited)
        loadedProfile = saved;
    followLoadedProfile();
    // The edited recipe is what the next start doses.
    if (loadedOneEdited)
        reloadLoadedProfile(QStringLiteral("🔄 Текущий профиль обновлён"));
}

void MainWindow::onStoredProfileRemoved(int oldIndex)
{
    if (currentProfileIndex < 0)
        return;
    if (oldIndex == currentProfileIndex) {
        resetProfile();
        appendLog(QStringLiteral(
            "⚠️ Загруженный профиль удалён, профиль сброшен"));
        return;
    }
    followLoadedProfile();
}

void MainWindow::followLoadedProfile()
{
    const int at = int(profileStore->profiles().indexOf(loadedProfile));
    if (at >= 0) {
        currentProfileIndex = at;
        return;
    }
    resetProfile();
    appendLog(QStringLiteral(
        "⚠️ Загруженный профиль не найден, профиль сброшен"));
}

void MainWindow::reloadLoadedProfile(const QString &message)
{
    if (currentProfileIndex < 0)
        return;
    // A run going on keeps its phase: a boost phase already under way must not be
    // armed again, or the device would get it twice.
    const bool running = isRunning();
    const bool pending = runControl->boostPending;
    const bool phase = runControl->boostPhase;
    applyProfile(profileStore->profileAt(currentProfileIndex));
    if (running) {
        runControl->boostPending = pending && runControl->profileBoost;
        runControl->boostPhase = phase;
    }
    appendLog(message);
}

void MainWindow::onProfileSaveFailed(const QString &filePath, const QString &reason)
{
    appendLog(QStringLiteral("Не удалось сохранить профили в файл ") + filePath +
                  (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason),
              true);
}

void MainWindow::onUnreadableProfileFileKept(const QString &copyPath)
{
    appendLog(
        QStringLiteral(
            "⚠️ Файл профилей не удалось прочитать целиком; его "
            "копия "
            "сохранена: ") +
        copyPath);
}

// A name longer than the label's fixed rectangle is shown shortened with "…", the
// whole caption in the label's tooltip while tooltips are on.
void MainWindow::showLoadedProfileCaption(const QString &caption)
{
    QLabel *label = ui->selectedProfileLabel;
    label->setStyleSheet(QString::fromUtf8(Looks::LoadedProfileLabelStyle));
    label->ensurePolished(); // the look's font and padding decide what fits
    label->setProperty("wholeText", caption);
    label->setText(label->fontMetrics().elidedText(caption, Qt::ElideRight, label->contentsRect().width()));
    updateProfileCaptionTooltip();
    label->repaint();
}

void MainWindow::updateProfileCaptionTooltip()
{
    QLabel *label = ui->selectedProfileLabel;
    const QString whole = label->property("wholeText").toString();
    label->setToolTip(tooltipsEnabled && !whole.isEmpty() && label->text() != whole ? whole : QString());
}
