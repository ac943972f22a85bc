// The main window's side of profiles: opening the selectors, loading a profile
// into the dose plan, dropping it, and the two calibration tools.
#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/mainwindowui.h"
#include "dialogs/profileselectordialog.h"
#include "profiles/profileimages.h"
#include "profiles/profilestore.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

namespace {

// The editor's range for WORK; no computed dose leaves it.
constexpr int MinWork = 1;
constexpr int MaxWork = 3600000;

int boundedWork(double work)
{
    if (!(work >= MinWork)) // also catches NaN
        return MinWork;
    if (work > MaxWork)
        return MaxWork;
    return int(work);
}

} // namespace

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
    boostPending = false;
    profileBoost = false;
    boostPhase = false;

    const ProfileStep &last = profile.steps.last();
    const int lastWork = last.work;
    const int lastRepeat = last.repeat;
    // Truncated toward zero (333 × 1.5 gives 499), and kept within the range of a dose.
    const int boostedWork = profile.boostEnabled && profile.boostCount >= 1
                                ? boundedWork(std::trunc(double(lastWork) * profile.boostMultiplier))
                                : lastWork;
    const int boostDoses = profile.boostEnabled ? profile.boostCount : 0;

    normalRepeat = qMax(lastRepeat - boostDoses, 0);
    normalWork = lastWork;
    normalWorkMode = mode;
    boostWork = boostedWork;
    boostRepeat = boostDoses;
    profileBoost = boostPending = profile.boostEnabled && boostDoses > 0;

    ui->workSpinBox->setValue(lastWork);
    ui->repeatSpinBox->setValue(lastRepeat);
    repeatCount = lastRepeat;
    if (mode == 0)
        dispenserWork = normalWork;
    else
        vacuumWork = normalWork;

    const QString plan = profileBoost
                             ? QStringLiteral("WORK: %1 мс-REPEAT: %2, WORK: %3 мс-REPEAT: %4")
                                   .arg(normalWork)
                                   .arg(normalRepeat)
                                   .arg(boostWork)
                                   .arg(boostRepeat)
                             : QStringLiteral("WORK: %1 мс, REPEAT: %2").arg(lastWork).arg(lastRepeat);
    appendLog(QStringLiteral("📦 Загружен профиль: ") + profile.name + QStringLiteral(" (") + profile.type +
              QStringLiteral(") (") + plan + QLatin1Char(')'));

    ui->selectedProfileLabel->setText(QStringLiteral("📦 ") + profile.name + QStringLiteral(" (") +
                                      profile.type + QLatin1Char(')'));
    ui->selectedProfileLabel->setStyleSheet(QString::fromUtf8(Looks::LoadedProfileLabelStyle));
    ui->selectedProfileLabel->repaint();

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
    ui->selectedProfileLabel->setText(QStringLiteral("Профиль: ---"));
    ui->selectedProfileLabel->setStyleSheet(QString::fromUtf8(Looks::NoProfileLabelStyle));
    ui->profileIconLabel->clear();
    boostPending = false;
    profileBoost = false;
    boostPhase = false;
}

// The dialogs add, edit and delete profiles, and the store re-sorts after each
// change: the loaded profile is found again (followed through an edit, even a
// rename) or, when it was deleted, dropped.
void MainWindow::onStoredProfileSaved(int oldIndex, const Profile &saved)
{
    if (currentProfileIndex < 0)
        return;
    if (oldIndex == currentProfileIndex)
        loadedProfile = saved;
    followLoadedProfile();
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
    applyProfile(profileStore->profileAt(currentProfileIndex));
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

// Asks for the reference profile and its new WORK; returns the reference's index
// or -1 when the operator stopped (or there was nothing to choose from).
int MainWindow::chooseReferenceProfile(const QString &label, const QString &emptyMessage, int *oldWork)
{
    const QList<Profile> &stored = profileStore->profiles();
    if (stored.isEmpty()) {
        appendLog(emptyMessage, true);
        return -1;
    }
    QStringList items;
    items.reserve(stored.size());
    for (const Profile &p : stored)
        items << p.name + QStringLiteral(" (") + p.type + QLatin1Char(')');

    const auto choice =
        env.prompts->getItem(this, QStringLiteral("Выбор эталонного профиля"), label, items, 0);
    if (!choice || choice->isEmpty())
        return -1;
    const int index = int(items.indexOf(*choice));
    if (index < 0)
        return -1;

    const Profile reference = profileStore->profileAt(index);
    *oldWork = reference.steps.isEmpty() ? 500 : reference.steps.last().work;
    if (*oldWork <= 0) {
        // Only a hand-edited file holds such a dose; scaling from it would write
        // nonsense into every profile.
        env.prompts->warning(
            this, QStringLiteral("Ошибка"),
            QStringLiteral("У эталонного профиля WORK = %1 мс.\n"
                           "Эталон должен иметь WORK больше 0: исправьте его в редакторе профилей.")
                .arg(*oldWork));
        return -1;
    }
    return index;
}

void MainWindow::on_correctionButton_clicked()
{
    int oldWork = 0;
    const int index = chooseReferenceProfile(QStringLiteral("Выберите профиль, который тестировали:"),
                                             QStringLiteral("Нет профилей для корректировки"), &oldWork);
    if (index < 0)
        return;
    const auto newWork =
        env.prompts->getInt(this, QStringLiteral("Новый WORK"),
                            QStringLiteral("Введите новое значение WORK (мс) для эталонного профиля:"),
                            oldWork, MinWork, MaxWork, 100);
    if (!newWork)
        return;
    if (*newWork == oldWork) {
        appendLog(QStringLiteral(
            "⚠️ WORK не изменился, корректировка не нужна"));
        return;
    }
    const double factor = double(*newWork) / double(oldWork);
    const QString factorText = QString::number(factor, 'f', 2);
    if (!env.prompts->question(
            this, QStringLiteral("Подтверждение"),
            QStringLiteral("Коэффициент = %1\nБудут изменены WORK во всех профилях.\nПродолжить?")
                .arg(factorText)))
        return;
    if (!profileStore->scaleAllWork(factor)) {
        appendLog(QStringLiteral("Корректировка не выполнена"), true);
        return;
    }
    appendLog(QStringLiteral("✅ Корректировка применена: коэффициент ") + factorText);
    reloadLoadedProfile(QStringLiteral("🔄 Текущий профиль обновлён"));
}

void MainWindow::on_calcByAreaButton_clicked()
{
    int oldWork = 0;
    const int index = chooseReferenceProfile(QStringLiteral("Выберите профиль с известным WORK и размерами:"),
                                             QStringLiteral("Нет профилей для расчёта"), &oldWork);
    if (index < 0)
        return;
    const auto newWork = env.prompts->getInt(this, QStringLiteral("Новый WORK для эталона"),
                                             QStringLiteral("Введите новое значение WORK (мс):"), oldWork,
                                             MinWork, MaxWork, 100);
    if (!newWork)
        return;
    const Profile reference = profileStore->profileAt(index);
    if (reference.padWidth <= 0 || reference.padHeight <= 0) {
        env.prompts->warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("У эталонного профиля не заданы размеры площадки.\n"
                                            "Сначала укажите их в редакторе профилей."));
        return;
    }
    if (!env.prompts->question(
            this, QStringLiteral("Подтверждение"),
            QStringLiteral("Будут пересчитаны WORK для всех профилей с заданными размерами.\n"
                           "Продолжить?")))
        return;
    if (!profileStore->recalculateByArea(reference.name, reference.type, *newWork)) {
        appendLog(QStringLiteral("Пересчёт по площади не выполнен"), true);
        return;
    }
    appendLog(QStringLiteral("✅ WORK пересчитаны по площади (эталон: ") + reference.name + QLatin1Char(')'));
    reloadLoadedProfile(QStringLiteral("🔄 Текущий профиль обновлён"));
}
