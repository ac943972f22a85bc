#include "dialogs/profileselectordialog.h"

#include "dialogs/profileeditordialog.h"
#include "dialogs/titlewidth.h"
#include "profiles/profileimages.h"
#include "profiles/profilestore.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The common component types come first, in the order operators look for them;
// any other type follows them, ordered by its text.
const QStringList &typeOrder()
{
    static const QStringList order{QStringLiteral("Резистор"), QStringLiteral("Конденсатор"),
                                   QStringLiteral("Диод"), QStringLiteral("Транзистор"),
                                   QStringLiteral("Микросхема")};
    return order;
}

int typeRank(const QString &type)
{
    const int at = int(typeOrder().indexOf(type));
    return at < 0 ? int(typeOrder().size()) : at;
}

QListWidgetItem *inertItem(const QString &text)
{
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

bool sameIdentity(const Profile &a, const Profile &b)
{
    return a.name == b.name && a.type == b.type && a.group == b.group;
}

// How the list lays out its rows after a rebuild. Typing rebuilds it at every
// keystroke, and laying out thousands of rows takes most of a keystroke; laid out
// in batches, the first screen shows at once and the rest follows between events.
// A batched layout knows only the rows laid out so far, though: the list cannot
// keep an offset beyond its first batch, nor scroll to an item made current
// further down. So batches only for typing with the list at its top, where they
// show the same picture as one pass.
void chooseLayout(QListWidget *list, bool typing)
{
    const bool batched = typing && list->verticalScrollBar()->value() == 0;
    list->setLayoutMode(batched ? QListView::Batched : QListView::SinglePass);
}

} // namespace

ProfileSelectorDialog::ProfileSelectorDialog(const QString &group, ProfileStore *store, QWidget *parent,
                                             DialogServices services)
    : QDialog(parent), m_group(group), m_store(store), m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("Выбор профиля — ") + group);
    setMinimumSize(450, 550);
    TitleWidth::keepTitleWhole(this);
    setModal(true);

    auto *layout = new QVBoxLayout(this);

    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("🔍 Поиск профиля..."));
    layout->addWidget(searchEdit);

    profileList = new QListWidget(this);
    profileList->setObjectName(QStringLiteral("profileList"));
    profileList->setIconSize(QSize(40, 40));
    profileList->setBatchSize(200); // several screens; see chooseLayout
    layout->addWidget(profileList);

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    countLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(countLabel);

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    loadButton = button(QStringLiteral("✅ Загрузить"), "loadButton");
    editButton = button(QStringLiteral("✏️ Редактировать"), "editButton");
    addButton = button(QStringLiteral("➕ Добавить"), "addButton");
    deleteButton = button(QStringLiteral("🗑 Удалить"), "deleteButton");
    cancelButton = button(QStringLiteral("✖ Отмена"), "cancelButton");
    loadButton->setEnabled(false);
    editButton->setEnabled(false);
    deleteButton->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {loadButton, editButton, addButton, deleteButton, cancelButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(searchEdit, &QLineEdit::textChanged, this, &ProfileSelectorDialog::onSearchTextChanged);
    connect(profileList, &QListWidget::itemClicked, this, &ProfileSelectorDialog::onItemClicked);
    connect(profileList, &QListWidget::itemDoubleClicked, this, &ProfileSelectorDialog::onItemDoubleClicked);
    connect(loadButton, &QPushButton::clicked, this, &ProfileSelectorDialog::onLoadClicked);
    connect(editButton, &QPushButton::clicked, this, &ProfileSelectorDialog::onEditClicked);
    connect(addButton, &QPushButton::clicked, this, &ProfileSelectorDialog::onAddClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ProfileSelectorDialog::onDeleteClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    populateList(QString());
    updateButtons();
}

void ProfileSelectorDialog::populateList(const QString &searchText)
{
    profileList->clear();
    m_shown.clear();

    if (m_store) {
        const QList<Profile> &all = m_store->profiles();
        for (int i = 0; i < all.size(); ++i) {
            const Profile &p = all.at(i);
            if (p.group != m_group)
                continue;
            if (!searchText.isEmpty() && !p.name.contains(searchText, Qt::CaseInsensitive) &&
                !p.type.contains(searchText, Qt::CaseInsensitive) &&
                !p.group.contains(searchText, Qt::CaseInsensitive))
                continue;
            m_shown.append({i, p});
        }
    }

    // Type rank, type text, number in the name, name. Stable, so profiles equal on
    // every key keep the store's order. Rank and number are worked out once per
    // profile rather than in every comparison: each search keystroke sorts what it
    // shows, thousands of profiles in a large store.
    struct SortKey
    {
        int rank;
        int number;
        int shown;
    };
    std::vector<SortKey> order;
    order.reserve(size_t(m_shown.size()));
    for (int i = 0; i < m_shown.size(); ++i) {
        const Profile &p = m_shown.at(i).profile;
        order.push_back({typeRank(p.type), extractNumber(p.name), i});
    }
    std::stable_sort(order.begin(), order.end(), [this](const SortKey &a, const SortKey &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        const Profile &pa = m_shown.at(a.shown).profile;
        const Profile &pb = m_shown.at(b.shown).profile;
        if (pa.type != pb.type)
            return pa.type < pb.type;
        if (a.number != b.number)
            return a.number < b.number;
        return pa.name < pb.name;
    });
    QList<Shown> sorted;
    sorted.reserve(m_shown.size());
    for (const SortKey &key : order)
        sorted.append(std::move(m_shown[key.shown]));
    m_shown = std::move(sorted);

    QString previousType;
    for (const Shown &shown : std::as_const(m_shown)) {
        const Profile &p = shown.profile;
        if (p.type != previousType) {
            QListWidgetItem *header = inertItem(QStringLiteral("── ") + p.type + QStringLiteral(" ──"));
            QFont font = header->font();
            font.setWeight(QFont::Bold);
            header->setFont(font);
            profileList->addItem(header);
            previousType = p.type;
        }
        auto *item = new QListWidgetItem(p.name);
        item->setData(KeyRole, p.name + QLatin1Char('|') + p.type);
        item->setData(StoreIndexRole, shown.storeIndex);
        item->setIcon(iconFor(p.imageName));
        profileList->addItem(item);
    }

    if (m_shown.isEmpty())
        profileList->addItem(
            inertItem(QStringLiteral("Нет профилей в группе \"") + m_group + QLatin1Char('"')));

    countLabel->setText(m_shown.isEmpty()
                            ? QStringLiteral("Нет профилей")
                            : QStringLiteral("Всего профилей: ") + QString::number(m_shown.size()));
}

QIcon ProfileSelectorDialog::iconFor(const QString &imageName)
{
    const auto cached = m_icons.constFind(imageName);
    if (cached != m_icons.constEnd())
        return *cached;

    // A missing or undecodable picture gives an item without an icon.
    const QPixmap picture = cachedProfileIcon(imageName, m_services.picturesFolder, QSize(40, 40));
    const QIcon icon = picture.isNull() ? QIcon() : QIcon(picture);
    m_icons.insert(imageName, icon);
    return icon;
}

void ProfileSelectorDialog::updateButtons()
{
    const QListWidgetItem *current = profileList->currentItem();
    const bool onProfile = current && (current->flags() & Qt::ItemIsSelectable);
    loadButton->setEnabled(onProfile);
    editButton->setEnabled(onProfile && m_editingAllowed);
    deleteButton->setEnabled(onProfile && m_editingAllowed);
    addButton->setEnabled(m_editingAllowed);
}

void ProfileSelectorDialog::setEditingAllowed(bool allowed)
{
    m_editingAllowed = allowed;
    updateButtons();
}

bool ProfileSelectorDialog::admitEditing()
{
    if (!m_editingAllowed)
        emit editingRefused();
    return m_editingAllowed;
}

const ProfileSelectorDialog::Shown *ProfileSelectorDialog::shownOf(const QListWidgetItem *item) const
{
    if (!item || !(item->flags() & Qt::ItemIsSelectable))
        return nullptr;
    bool ok = false;
    const int storeIndex = item->data(StoreIndexRole).toInt(&ok);
    if (!ok)
        return nullptr;
    for (const Shown &shown : m_shown) {
        if (shown.storeIndex == storeIndex)
            return &shown;
    }
    return nullptr;
}

// The shown profile of an item, provided the store still holds it at the same
// index; a warning otherwise.
const ProfileSelectorDialog::Shown *ProfileSelectorDialog::storedOf(const QListWidgetItem *item)
{
    const Shown *shown = shownOf(item);
    if (!shown || !m_store || shown->storeIndex >= m_store->profiles().size() ||
        !sameIdentity(m_store->profiles().at(shown->storeIndex), shown->profile)) {
        m_services.ask().warning(this, QStringLiteral("Ошибка"), QStringLiteral("Профиль не найден"));
        return nullptr;
    }
    return shown;
}

void ProfileSelectorDialog::loadItem(QListWidgetItem *item)
{
    const Shown *shown = shownOf(item);
    if (!shown)
        return;
    const Profile chosen = shown->profile;
    emit profileLoaded(chosen);
    accept();
}

void ProfileSelectorDialog::onItemClicked(QListWidgetItem *)
{
    updateButtons();
}

void ProfileSelectorDialog::onItemDoubleClicked(QListWidgetItem *item)
{
    loadItem(item);
}

void ProfileSelectorDialog::onSearchTextChanged(const QString &text)
{
    chooseLayout(profileList, true);
    populateList(text);
}

void ProfileSelectorDialog::onLoadClicked()
{
    loadItem(profileList->currentItem());
}

int ProfileSelectorDialog::runEditor(ProfileEditorDialog &editor)
{
    return editor.exec();
}

// Opens the editor for a store index (-1: a new profile) fixed to this group and
// tells whoever holds store indexes what it changed; true when it was accepted.
bool ProfileSelectorDialog::runEditorFor(int index)
{
    ProfileEditorDialog editor(m_store, index, this, m_services);
    editor.setGroup(m_group);
    editor.setGroupFixed(true);
    emit editingDialogOpen(true);
    const int result = runEditor(editor);
    emit editingDialogOpen(false);
    if (result != QDialog::Accepted)
        return false;
    // A picture may have been imported under a name that had no file before.
    m_icons.clear();
    if (editor.wasDeleted())
        emit profileRemoved(index);
    else if (editor.wasSaved())
        emit profileSaved(editor.profileIndex(), editor.savedProfile());
    return true;
}

void ProfileSelectorDialog::onEditClicked()
{
    if (!admitEditing())
        return;
    QListWidgetItem *current = profileList->currentItem();
    if (!current || !(current->flags() & Qt::ItemIsSelectable))
        return;
    const QString key = current->data(KeyRole).toString();
    const Shown *shown = storedOf(current);
    if (!shown)
        return;

    if (!runEditorFor(shown->storeIndex))
        return;

    // The item of the key the profile had before editing becomes current again;
    // after a rename no item carries that key and the rebuilt list keeps its own.
    chooseLayout(profileList, false);
    populateList(searchEdit->text());
    for (int row = 0; row < profileList->count(); ++row) {
        QListWidgetItem *item = profileList->item(row);
        if (item->data(KeyRole).toString() == key) {
            profileList->setCurrentItem(item);
            break;
        }
    }
    updateButtons();
    emit storeChanged();
}

void ProfileSelectorDialog::onAddClicked()
{
    if (!admitEditing())
        return;
    if (!runEditorFor(-1))
        return;

    chooseLayout(profileList, false);
    populateList(searchEdit->text());
    for (int row = profileList->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = profileList->item(row);
        if (item->flags() & Qt::ItemIsSelectable) {
            profileList->setCurrentItem(item);
            break;
        }
    }
    updateButtons();
    emit storeChanged();
}

void ProfileSelectorDialog::onDeleteClicked()
{
    if (!admitEditing())
        return;
    QListWidgetItem *current = profileList->currentItem();
    if (!current || !(current->flags() & Qt::ItemIsSelectable))
        return;
    const Shown *shown = storedOf(current);
    if (!shown)
        return;

    const QString text =
        QStringLiteral("Удалить профиль \"%1 (%2)\"?").arg(shown->profile.name, shown->profile.type);
    emit editingDialogOpen(true);
    const bool confirmed = m_services.ask().question(this, QStringLiteral("Подтверждение удаления"), text);
    emit editingDialogOpen(false);
    if (!confirmed)
        return;

    const int index = shown->storeIndex;
    m_store->removeProfile(index);
    emit profileRemoved(index);
    chooseLayout(profileList, false);
    populateList(searchEdit->text());
    updateButtons();
    emit storeChanged();
}
