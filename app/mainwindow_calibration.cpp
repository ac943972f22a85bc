// The two calibration tools: every profile's WORK rescaled from one reference
// measurement, by the ratio of the new WORK to the old, or by pad area.
#include "app/mainwindow.h"

#include "profiles/calibrationbackup.h"
#include "profiles/profilestore.h"
#include "profiles/referenceitems.h"
#include "supervisor/supervisorlock.h"

#include <QDir>

namespace {

// The tools' questions are guarded dialogs: the supervisor lock's idle time waits
// while they are open.
class IdleHold
{
public:
    explicit IdleHold(SupervisorLock &lock) : m_lock(lock) { m_lock.holdIdle(true); }
    ~IdleHold() { m_lock.holdIdle(false); }
    IdleHold(const IdleHold &) = delete;
    IdleHold &operator=(const IdleHold &) = delete;

private:
    SupervisorLock &m_lock;
};

} // namespace

// Asks for the reference profile and its new WORK; returns the reference's index
// or -1 when the operator stopped (or there was nothing to choose from).
int MainWindow::chooseReferenceProfile(const QString &label, const QString &emptyMessage, int *oldWork)
{
    const QList<Profile> &stored = profileStore->profiles();
    if (stored.isEmpty()) {
        appendLog(emptyMessage, true);
        return -1;
    }
    // Every item differs, so the chosen text names one profile: its position in
    // this very list is its store index.
    const QStringList items = referenceItems(stored);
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

// Keeps the profile file as it is before a tool rewrites it; on failure says why
// in the log and returns an empty path, and the tool must change nothing.
QString MainWindow::keepCalibrationCopy(bool areaTool)
{
    const QString storePath = profileStore->filePath();
    QString error;
    const QString copy = CalibrationBackup::make(
        storePath, areaTool ? CalibrationBackup::Tool::Area : CalibrationBackup::Tool::Dose,
        profileStore->document(), QDateTime::currentDateTime(), &error);
    if (copy.isEmpty()) {
        appendLog(QStringLiteral("Не удалось сохранить копию профилей: ") + error +
                      QStringLiteral("; пересчёт отменён"),
                  true);
        return QString();
    }
    CalibrationBackup::prune(storePath, copy);
    return copy;
}

void MainWindow::on_correctionButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    const IdleHold hold(*supervisorLock);
    int oldWork = 0;
    const int index = chooseReferenceProfile(QStringLiteral("Выберите профиль, который тестировали:"),
                                             QStringLiteral("Нет профилей для корректировки"), &oldWork);
    if (index < 0)
        return;
    const auto newWork =
        env.prompts->getInt(this, QStringLiteral("Новый WORK"),
                            QStringLiteral("Введите новое значение WORK (мс) для эталонного профиля:"),
                            oldWork, ProfileStore::MinWork, ProfileStore::MaxWork, 100);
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
    const QString copy = keepCalibrationCopy(false);
    if (copy.isEmpty())
        return;
    if (!profileStore->scaleAllWork(factor)) {
        appendLog(QStringLiteral("Корректировка не выполнена"), true);
        return;
    }
    appendLog(QStringLiteral("✅ Корректировка применена: коэффициент ") + factorText);
    reloadLoadedProfile(QStringLiteral("🔄 Текущий профиль обновлён"));
    appendLog(QStringLiteral("💾 Копия профилей до пересчёта: ") + QDir::toNativeSeparators(copy));
}

void MainWindow::on_calcByAreaButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    const IdleHold hold(*supervisorLock);
    int oldWork = 0;
    const int index = chooseReferenceProfile(QStringLiteral("Выберите профиль с известным WORK и размерами:"),
                                             QStringLiteral("Нет профилей для расчёта"), &oldWork);
    if (index < 0)
        return;
    const auto newWork = env.prompts->getInt(this, QStringLiteral("Новый WORK для эталона"),
                                             QStringLiteral("Введите новое значение WORK (мс):"), oldWork,
                                             ProfileStore::MinWork, ProfileStore::MaxWork, 100);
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
    const QString copy = keepCalibrationCopy(true);
    if (copy.isEmpty())
        return;
    if (!profileStore->recalculateByArea(index, *newWork)) {
        appendLog(QStringLiteral("Пересчёт по площади не выполнен"), true);
        return;
    }
    appendLog(QStringLiteral("✅ WORK пересчитаны по площади (эталон: ") + reference.name + QLatin1Char(')'));
    reloadLoadedProfile(QStringLiteral("🔄 Текущий профиль обновлён"));
    appendLog(QStringLiteral("💾 Копия профилей до пересчёта: ") + QDir::toNativeSeparators(copy));
}
