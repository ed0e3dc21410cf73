/*
 * Shows a device's PSI/SI tables as a tree and lets the operator edit field values, add or delete
 * elements and descriptors, then write the tables back. CMuxPsiModel holds the tree of PsiItem and
 * decides what may be edited. CMuxPsiChain runs the reads and writes, and the steps it returns are
 * handed to the base through Carry. The QTreeWidget only mirrors the model: each widget stores its
 * item's pointer, and m_widgets maps items back to widgets. The mirror is trusted only while the
 * tree's revision equals m_shownRevision, so a read under way must end with SyncTree before clicks
 * and menu commands act again.
 */
#include "pages/psi/mux_psi_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include "app/menu_xp.h"
#include "devices/device_packet.h"
#include "devices/device_record.h"
#include "pagebase/awaited_replies.h"
#include "pages/mux/program_tree.h"
#include "pages/psi/add_descriptor_dlg.h"
#include "pages/psi/add_element_dlg.h"
#include "pages/psi/descriptor_dlg.h"
#include "pages/psi/psi_hex.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

namespace nms {
namespace {

// Each widget stores its PsiItem pointer as a quintptr under this role; ModelItem accepts that
// pointer only if m_widgets maps it back to the same widget.
constexpr int kItemRole = Qt::UserRole;

const char kConfirmCommit[] = "Improperly editing may cause PSI table error,are you sure to commit PSI/SI ?";

// The tree's image list, drawn in code: tables, containers, entries, fields and stream kinds.
QIcon DrawTreeIcon(int index) {
    // A 16x16 transparent pixmap with one colour per image index; any unknown index is drawn grey.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour;
    switch (index) {
        case kImageSdtServices:
            colour = QColor(0x30, 0x80, 0xC0);
            break;
        case kImageField:
            colour = QColor(0x80, 0x80, 0x80);
            break;
        case kImageEntry:
            colour = QColor(0x20, 0x90, 0x40);
            break;
        case kImageContainer:
            colour = QColor(0xD0, 0xA0, 0x20);
            break;
        case kImageVideo:
            colour = QColor(0xC0, 0x30, 0x30);
            break;
        case kImageAudio:
            colour = QColor(0x30, 0x30, 0xC0);
            break;
        case kImageOtherStream:
            colour = QColor(0x90, 0x40, 0xA0);
            break;
        case kImageTable:
            colour = QColor(0x20, 0x60, 0x90);
            break;
        case kImageTop:
            colour = QColor(0x10, 0x30, 0x60);
            break;
        default:
            colour = QColor(0xA0, 0xA0, 0xA0);
            break;
    }
    p.setPen(colour.darker(140));
    p.setBrush(colour);
    // Fields are drawn as a small circle and every other kind as a rounded square, so fields stand
    // out in the tree.
    if (index == kImageField) {
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    } else {
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    }
    p.end();
    return QIcon(pixmap);
}

// Descriptor containers and descriptor_tag lines are painted blue by Refresh, unless the item is
// editable, whose colour takes precedence.
bool IsBlueText(const std::string& text) {
    return text == "descriptors" || text == "program_info_descriptors" || text == "network_descriptors" ||
           text == "es_descriptors" || StartsWith(text, "descriptor_tag");
}

// Device text is GBK; everything shown in the tree or the boxes goes through this conversion.
QString Screen(const std::string& deviceText) {
    return QString::fromStdString(GbkToUtf8(deviceText));
}

}  // namespace

// The channel selector, "Get From Input" and "Parse" start hidden; OnInitialUpdate or ClearTables
// show them according to the page parameter. Only the value box can be edited: the name box is
// read-only.
CMuxPsiView::CMuxPsiView(QWidget* parent) : CFormTemplateView(parent) {
    auto* layout = new QGridLayout(this);
    auto* top = new QHBoxLayout();
    m_channelLabel = new QLabel("Channel:", this);
    m_channelCombo = new QComboBox(this);
    m_getButton = new QPushButton("Get", this);
    m_getFromInputButton = new QPushButton("Get From Input", this);
    m_parseButton = new QPushButton("Parse", this);
    m_setButton = new QPushButton("Set", this);
    top->addWidget(m_channelLabel);
    top->addWidget(m_channelCombo);
    top->addStretch();
    top->addWidget(m_getButton);
    top->addWidget(m_getFromInputButton);
    top->addWidget(m_parseButton);
    top->addWidget(m_setButton);
    layout->addLayout(top, 0, 0, 1, 2);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragEnabled(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tree, 1, 0, 1, 2);
    m_nameLabel = new QLabel("Name", this);
    m_valueLabel = new QLabel("Value", this);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setReadOnly(true);
    m_valueEdit = new QLineEdit(this);
    layout->addWidget(m_nameLabel, 2, 0);
    layout->addWidget(m_nameEdit, 2, 1);
    layout->addWidget(m_valueLabel, 3, 0);
    layout->addWidget(m_valueEdit, 3, 1);
    m_channelLabel->hide();
    m_channelCombo->hide();
    m_getFromInputButton->hide();
    m_parseButton->hide();

    connect(m_getButton, &QPushButton::clicked, this, [this] { OnGet(); });
    connect(m_getFromInputButton, &QPushButton::clicked, this, [this] { OnGetFromInput(); });
    connect(m_parseButton, &QPushButton::clicked, this, [this] { OnParse(); });
    connect(m_setButton, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(m_channelCombo, &QComboBox::activated, this, [this](int) { OnChannelChange(); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnClickTree(item); });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OnContextMenu(pos); });
    // Expanding or collapsing stores the state in the model so that Refresh can restore it. Calls
    // made while SyncTree runs (m_syncing), or against a stale mirror, are ignored, because
    // Refresh itself expands and collapses widgets.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (PsiItem* model = m_syncing ? nullptr : ModelItem(item))
            model->expanded = true;
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (PsiItem* model = m_syncing ? nullptr : ModelItem(item))
            model->expanded = false;
    });
    // With no top root, Rebuild leaves the control empty.
    SyncTree();
}

// ---- tree mirror ----

QTreeWidgetItem* CMuxPsiView::WidgetItem(const PsiItem* item) const {
    auto it = m_widgets.find(item);
    return it == m_widgets.end() ? nullptr : it->second;
}

PsiItem* CMuxPsiView::ModelItem(const QTreeWidgetItem* item) const {
    // While a read changes the tree the control is mirrored only at its end: until then a widget may
    // stand for an item that is gone, and no widget is taken for an item.
    if (!item || m_shownRevision != m_model.Tree().Revision())
        return nullptr;
    // A widget from before the last Rebuild may carry the pointer of a freed item; the map check
    // rejects it without touching the item.
    auto* model = reinterpret_cast<PsiItem*>(item->data(0, kItemRole).value<quintptr>());
    auto it = m_widgets.find(model);
    return it != m_widgets.end() && it->second == item ? model : nullptr;
}

// Walks the widget and the item in parallel by child index, so the widget must have exactly the
// item's shape, as Rebuild or the same-shape check guarantee. Icons are drawn once per image index
// and cached in m_icons.
void CMuxPsiView::Refresh(QTreeWidgetItem* widget, const PsiItem* item) {
    widget->setText(0, Screen(item->text));
    auto icon = m_icons.find(item->image);
    if (icon == m_icons.end())
        icon = m_icons.emplace(item->image, DrawTreeIcon(item->image)).first;
    widget->setIcon(0, icon->second);
    if (item->data & FIELD_EDITABLE) {
        widget->setForeground(0, QColor(0x50, 0x50, 0x00));
    } else if (IsBlueText(item->text)) {
        widget->setForeground(0, QColor(0x00, 0x00, 0xFF));
    } else {
        // Clearing the role restores the default colour, because a widget kept across edits may
        // still hold a colour from its previous text.
        widget->setData(0, Qt::ForegroundRole, QVariant());
    }
    for (int i = 0; i < static_cast<int>(item->children.size()); ++i)
        Refresh(widget->child(i), item->children[i].get());
    widget->setExpanded(item->expanded);
}

// Recreates every widget from the top root and refills m_widgets; clearing both together leaves no
// entry pointing at a deleted widget.
void CMuxPsiView::Rebuild() {
    m_tree->clear();
    m_widgets.clear();
    std::function<void(QTreeWidgetItem*, const PsiItem*)> add = [&](QTreeWidgetItem* parent,
                                                                    const PsiItem* item) {
        auto* widget = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        widget->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
        m_widgets[item] = widget;
        for (const auto& child : item->children)
            add(widget, child.get());
    };
    if (PsiItem* top = m_model.TopRoot())
        add(nullptr, top);
}

void CMuxPsiView::SyncTree() {
    m_syncing = true;
    // Same shape: texts and colours only, so the items under the mouse survive a value edit.
    std::function<bool(const PsiItem*)> same = [&](const PsiItem* item) {
        QTreeWidgetItem* widget = WidgetItem(item);
        if (!widget || widget->childCount() != static_cast<int>(item->children.size()))
            return false;
        for (int i = 0; i < widget->childCount(); ++i) {
            if (WidgetItem(item->children[i].get()) != widget->child(i) || !same(item->children[i].get()))
                return false;
        }
        return true;
    };
    PsiItem* top = m_model.TopRoot();
    // Rebuild happens when there is no top root, when the control does not hold exactly one top
    // item, or when the shape differs; deleting an element changes a child count and forces it.
    if (!top || m_tree->topLevelItemCount() != 1 || !same(top))
        Rebuild();
    // Refresh always runs, so a value edit that keeps the shape still updates texts, colours and
    // expansion.
    if (top)
        Refresh(WidgetItem(top), top);
    QTreeWidgetItem* current = WidgetItem(m_model.CurrentItem());
    if (current)
        m_tree->setCurrentItem(current);
    // The revision is recorded last: from here until the tree changes again, ModelItem accepts
    // widgets.
    m_shownRevision = m_model.Tree().Revision();
    m_syncing = false;
}

// A field is split into name and value, and the value box is enabled only for editable fields;
// anything else, including null, empties both boxes and closes the value.
void CMuxPsiView::ShowItem(PsiItem* item) {
    if (item && IsFieldText(item->text)) {
        m_nameEdit->setText(Screen(FieldName(item->text)));
        m_valueEdit->setText(Screen(FieldValue(item->text)));
        m_valueEdit->setEnabled((item->data & FIELD_EDITABLE) != 0);
    } else {
        m_nameEdit->clear();
        m_valueEdit->clear();
        m_valueEdit->setEnabled(false);
    }
}

// Returns false only when the typed text cannot be converted or the model refuses it. With no
// current item, an item no longer in the tree, a non-editable item or an unchanged value, it
// returns true and applies nothing.
bool CMuxPsiView::ApplyValueBox() {
    PsiItem* item = m_model.CurrentItem();
    if (!item || !m_model.Tree().Contains(item))
        return true;
    if (!(item->data & FIELD_EDITABLE) || !IsFieldText(item->text))
        return true;
    QString typed = m_valueEdit->text();
    // An untouched value keeps the bytes it came as (a name in GBK may not survive a round trip).
    if (typed == Screen(FieldValue(item->text)))
        return true;
    std::string value;
    if (!Utf8ToGbk(typed.toStdString(), &value)) {
        ShowMessageBox("The value holds characters that cannot be sent to the device.");
        return false;
    }
    // The tree is synced whatever the model answers, so the text shown matches what the model
    // kept.
    bool applied = m_model.ApplyValueEdit(item, value);
    SyncTree();
    return applied;
}

// ---- set-up ----

void CMuxPsiView::FillChannels(int count, bool letters) {
    // The earlier selection is kept if it still fits, otherwise entry 0: index 5 with count 4
    // gives 0, and after a clear the index is -1, which also gives 0. Letters run from "Channel
    // A"; numbers from "Channel-1".
    int keep = m_channelCombo->currentIndex();
    m_channelCombo->clear();
    for (int i = 0; i < count; ++i) {
        m_channelCombo->addItem(letters ? QString("Channel %1").arg(QChar('A' + i))
                                        : QString("Channel-%1").arg(i + 1));
    }
    m_channelCombo->setCurrentIndex(keep >= 0 && keep < count ? keep : 0);
}

// The module form, used for page 102: four numbered channels per module, channel 0 selected, the
// chain's tables and the read channel reset.
void CMuxPsiView::ClearTables() {
    m_getButton->setText("Get");
    m_setButton->setText("Set");
    m_nameLabel->setText("Name");
    m_valueLabel->setText("Value");
    m_channelCombo->show();
    m_channelLabel->show();
    m_model.BuildSkeleton();
    m_channelCombo->clear();
    FillChannels(4 * m_chain.ModuleCount(), false);
    m_channelCombo->setCurrentIndex(0);
    m_chain.ClearTables();
    m_readChannel = 0;
    SyncTree();
}

void CMuxPsiView::OnInitialUpdate() {
    // The page parameter picks the form. 102 takes the module form; 16 shows "Get From Local",
    // "Get From Input" and "Parse". 17, 38 and 39 show a selector with 4, 3 or 2 channels (38
    // numbered, the others lettered). Every other page except 64 and 96 takes the first page as
    // the program source.
    int v = PageParam();
    m_model.SetPageParam(v);
    m_chain.SetPageParam(v);
    m_channelCombo->clear();
    m_channelCombo->addItem("Channel A");
    m_channelCombo->setCurrentIndex(0);
    if (v == 102) {
        m_chain.SetModuleCount(1);
        ClearTables();
        return;
    }
    m_getButton->setText("Get");
    m_setButton->setText("Set");
    m_nameLabel->setText("Name");
    m_valueLabel->setText("Value");
    m_model.BuildSkeleton();
    if (v == 16) {
        m_firstPageCopy = nullptr;
        m_getFromInputButton->show();
        m_getFromInputButton->setEnabled(true);
        m_parseButton->show();
        m_getButton->setText("Get From Local");
    } else if (v != 17 && v != 38 && v != 39 && v != 64 && v != 96) {
        // A null first page leaves m_firstPageCopy as it was.
        if (FirstPage())
            m_firstPageCopy = FirstPage();
    }
    if (v == 17 || v == 38 || v == 39) {
        m_channelCombo->clear();
        FillChannels(v == 17 ? 4 : v == 38 ? 3 : 2, v != 38);
        m_channelCombo->setCurrentIndex(0);
        m_channelCombo->show();
        m_channelLabel->show();
    }
    m_chain.ClearTables();
    m_readChannel = 0;
    ShowItem(nullptr);
    SyncTree();
}

// Replaces the PMT list with one entry per program routed to the output. Data packs the channel's
// low byte into bits 8 to 15 and the program's low byte into bits 0 to 7: channel 3 and program
// 0x105 give 0x0305.
void CMuxPsiView::RebuildPmtsFromFirstPage() {
    PsiTree& tree = m_model.Tree();
    tree.DeleteChildren(m_model.PmtsRoot());
    // The input channel page lists the programs routed to the output; other first pages have no list.
    const IOutputProgramSource* source = m_firstPageCopy ? m_firstPageCopy->OutputProgramSource() : nullptr;
    if (source && !source->OutputProgramTree().Roots().empty()) {
        const ProgramTreeNode& root = source->OutputProgramTree().Roots().front();
        for (const ProgramTreeNode& channel : root.children) {
            for (const ProgramTreeNode& program : channel.children) {
                std::string label = psihex::Format("%s %d: ", "ASI", channel.data) + program.text;
                uint32_t data = static_cast<uint32_t>((channel.data & 0xFF) << 8 | (program.data & 0xFF));
                tree.InsertItem(m_model.PmtsRoot(), label, data, kImageEntry);
            }
        }
    }
    m_model.PmtsRoot()->expanded = true;
}

void CMuxPsiView::OnShowWindow(bool shown) {
    if (!shown || !m_device)
        return;
    // A read that cannot go out (the page waits, the device is offline) leaves the tree as it is: the
    // program list of the first page is the start of the read.
    if (!MayRead())
        return;
    // The PMT list is rebuilt from the first page before each automatic read, except on page 65,
    // which keeps its own list.
    if (m_firstPageCopy) {
        m_model.SetCurrentItem(nullptr);
        if (PageParam() != 65)
            RebuildPmtsFromFirstPage();
        SyncTree();
    }
    OnGet();
}

// ---- reading and writing ----

uint8_t CMuxPsiView::ChannelByte() const {
    int v = PageParam();
    if (v == 16)
        return 2;
    if (CMuxPsiChain::IsMultiChannel(v))
        return static_cast<uint8_t>(std::max(0, m_channelCombo->currentIndex()));
    return 0;
}

bool CMuxPsiView::MayRead() const {
    return DeviceOnline() && !IsBusy();
}

void CMuxPsiView::StartRead(uint8_t channel, int sourceFlag, bool parse, const QPushButton* button) {
    // While the page waits for a read or write under way, or with the device offline, a read changes
    // nothing: the tree, the buffers and the operation under way stay as they are.
    if (!MayRead())
        return;
    // The selector index lets OnChannelChange put the selector back, and the button caption names
    // the read in the message OnSet shows after a read that stopped part-way.
    m_readChannel = m_channelCombo->currentIndex();
    m_readButton = button->text().toStdString();
    Carry(parse ? m_chain.BeginParse() : m_chain.BeginRead(channel, sourceFlag));
    // The selection and the boxes are dropped before the read changes the tree, since the items
    // they point at may not survive it.
    m_model.SetCurrentItem(nullptr);
    ShowItem(nullptr);
    SyncTree();
}

void CMuxPsiView::OnGet() {
    UpdateData(true);
    StartRead(ChannelByte(), 0, false, m_getButton);
}

// "Get From Input" and "Parse" both read channel 1 with source flag 1; Parse asks the chain to
// parse instead of read.
void CMuxPsiView::OnGetFromInput() {
    StartRead(1, 1, false, m_getFromInputButton);
}

void CMuxPsiView::OnParse() {
    StartRead(1, 1, true, m_parseButton);
}

void CMuxPsiView::OnChannelChange() {
    // A channel that cannot be read now is not selected: the tables shown, and those Set writes, are
    // of the channel the selector names.
    if (!MayRead()) {
        if (m_readChannel >= 0 && m_readChannel < m_channelCombo->count())
            m_channelCombo->setCurrentIndex(m_readChannel);
        return;
    }
    OnGet();
}

// Order matters: an online device, then a complete read, then the value box applied, then packing
// (its messages always shown), and only with a PAT and the operator's confirmation the write
// itself.
void CMuxPsiView::OnSet() {
    if (!DeviceOnline())
        return;
    UpdateData(true);
    // Tables of a read that stopped part-way (or PMTs of an older read) were never read whole from the
    // device: they are not written over its own. What the operator typed stays in the boxes.
    if (!m_chain.MayWrite()) {
        ShowMessageBox(ReadFirstMessage(m_readButton));
        return;
    }
    // A refused value stops the write: nothing half-edited goes out.
    if (!ApplyValueBox())
        return;
    std::vector<std::string> messages;
    bool havePat = m_chain.PackForWrite(&messages);
    for (const std::string& message : messages)
        ShowMessageBox(message);
    if (!havePat || !Confirm(kConfirmCommit))
        return;
    // Only pages whose writes carry a channel byte send the selector's index, with -1 clamped to
    // 0; all others send 0.
    uint8_t channel = CMuxPsiChain::WritesChannelByte(PageParam())
                          ? static_cast<uint8_t>(std::max(0, m_channelCombo->currentIndex()))
                          : 0;
    Carry(m_chain.ConfirmWrite(channel));
}

void CMuxPsiView::OnRefresh(unsigned what, bool refreshed) {
    // Channels the chain reports are always refilled with numbered captions.
    if (what & CMuxPsiChain::kRefreshChannels)
        FillChannels(m_chain.ChannelCount(), false);
    // The tree is mirrored once the chain is done (input is held while it runs).
    if (what & CMuxPsiChain::kRefreshTree)
        SyncTree();
    CFormTemplateView::OnRefresh(what, refreshed);
}

void CMuxPsiView::OnStepRefused(const PageStep& step) {
    // After a refused step the tree is mirrored again so it shows what the chain holds.
    CFormTemplateView::OnStepRefused(step);
    SyncTree();
}

void CMuxPsiView::OnTimer(int id) {
    // The wait ran out: the tree shows what the chain took so far (its reply may still come late).
    if (id == kWaitTimerId)
        SyncTree();
    CFormTemplateView::OnTimer(id);
}

// ---- tree ----

void CMuxPsiView::OnClickTree(QTreeWidgetItem* widget) {
    // During a read ModelItem gives null, so clicks do nothing until the tree is mirrored again.
    PsiItem* hit = ModelItem(widget);
    if (!hit)
        return;
    UpdateData(true);
    // A value typed for the previous item goes to that item before the selection moves to the new
    // one.
    ApplyValueBox();
    // A container has no value of its own: the boxes keep what they show, the value closed to edits.
    if (IsFieldText(hit->text))
        ShowItem(hit);
    else
        m_valueEdit->setEnabled(false);
    m_model.SetCurrentItem(hit);
    SyncTree();
}

PsiMenuEntry CMuxPsiView::MenuEntryAt(const QPoint& pos) const {
    // Only a selected item under the cursor offers a menu, and the model decides which entry it
    // gets.
    QTreeWidgetItem* widget = m_tree->itemAt(pos);
    if (!widget || !widget->isSelected())
        return {};
    return m_model.MenuEntryFor(ModelItem(widget));
}

void CMuxPsiView::OnContextMenu(const QPoint& pos) {
    PsiMenuEntry entry = MenuEntryAt(pos);
    if (!entry.command)
        return;
    // Add, insert and remove commands act on this remembered item after their dialogs close.
    // m_runMenu, when set, stands in for the popup and returns the chosen command.
    m_contextItem = ModelItem(m_tree->itemAt(pos));
    int chosen = 0;
    if (m_runMenu) {
        chosen = m_runMenu(entry, pos);
    } else {
        CMenuXP menu(this);
        QAction* action =
            menu.AppendMenuItem(MF_STRING, new CMenuXPItem(entry.command, QIcon(), entry.label));
        if (menu.exec(m_tree->viewport()->mapToGlobal(pos)) == action)
            chosen = entry.command;
    }
    if (chosen)
        OnCommand(chosen);
}

// Each delete command acts on the tree's current item; add, insert and remove act on
// m_contextItem.
void CMuxPsiView::OnCommand(int command) {
    switch (command) {
        case ID_PSI_DELETE_ELEMENT:
            OnDeleteElement();
            break;
        case ID_PSI_ADD_ELEMENT:
            OnAddElement();
            break;
        case ID_PSI_ADD_DESCRIPTOR:
            OnAddDescriptor();
            break;
        case ID_PSI_DELETE_DESCRIPTOR:
            OnDeleteDescriptor();
            break;
        case ID_PSI_DELETE_PROGRAM:
            OnDeleteProgram();
            break;
        case ID_PSI_DELETE_SERVICE:
            OnDeleteService();
            break;
        case ID_PSI_INSERT_DESCRIPTOR:
            OnInsertDescriptor();
            break;
        case ID_PSI_REMOVE_DESCRIPTOR:
            OnRemoveDescriptor();
            break;
        default:
            break;
    }
}

namespace {

// The selected item, when the context menu would offer this command on it.
PsiItem* Target(const CMuxPsiModel& model, PsiItem* item, int command) {
    // The item must still be in the tree, and the menu must still offer this command on it; an
    // item removed or changed since the menu opened gives null.
    return item && model.Tree().Contains(item) && model.MenuEntryFor(item).command == command ? item
                                                                                              : nullptr;
}

}  // namespace

void CMuxPsiView::OnDeleteElement() {
    if (PsiItem* item = Target(m_model, ModelItem(m_tree->currentItem()), ID_PSI_DELETE_ELEMENT)) {
        m_model.DeleteElement(item);
        SyncTree();
        ShowItem(m_model.CurrentItem());
    }
}

void CMuxPsiView::OnDeleteService() {
    if (PsiItem* item = Target(m_model, ModelItem(m_tree->currentItem()), ID_PSI_DELETE_SERVICE)) {
        m_model.DeleteService(item);
        SyncTree();
        ShowItem(nullptr);
    }
}

void CMuxPsiView::OnDeleteDescriptor() {
    if (PsiItem* item = Target(m_model, ModelItem(m_tree->currentItem()), ID_PSI_DELETE_DESCRIPTOR)) {
        m_model.DeleteDescriptor(item);
        SyncTree();
        ShowItem(nullptr);
    }
}

void CMuxPsiView::OnDeleteProgram() {
    if (PsiItem* item = Target(m_model, ModelItem(m_tree->currentItem()), ID_PSI_DELETE_PROGRAM)) {
        m_model.DeleteProgram(item);
        SyncTree();
        ShowItem(nullptr);
    }
}

void CMuxPsiView::OnAddElement() {
    PsiItem* context = Target(m_model, m_contextItem, ID_PSI_ADD_ELEMENT);
    if (!context)
        return;
    CAddElementDlg dialog(this);
    bool ok = m_runElementDialog ? m_runElementDialog(dialog) : dialog.exec() == QDialog::Accepted;
    // The tree is checked again after the dialog, since it may have changed while the dialog was
    // open.
    if (!ok || !m_model.Tree().Contains(context))
        return;
    m_model.AddElement(context, dialog.m_streamType, dialog.m_pid, dialog.m_descriptors);
    SyncTree();
}

void CMuxPsiView::OnAddDescriptor() {
    PsiItem* context = Target(m_model, m_contextItem, ID_PSI_ADD_DESCRIPTOR);
    if (!context)
        return;
    CAddDescriptorDlg dialog(this);
    bool ok = m_runDescriptorDialog ? m_runDescriptorDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok || !m_model.Tree().Contains(context))
        return;
    m_model.AddDescriptor(context, dialog.m_tag, dialog.m_data);
    SyncTree();
}

// Inserted descriptors are made like added ones, with their lengths kept, and only where a descriptor
// belongs: a descriptor item anywhere else would corrupt the section.
void CMuxPsiView::OnInsertDescriptor() {
    // Insertion is allowed exactly where "Add Descriptor" would be offered.
    PsiItem* context = Target(m_model, m_contextItem, ID_PSI_ADD_DESCRIPTOR);
    if (!context)
        return;
    CDescriptorDlg dialog(this);
    bool ok = m_runInsertDialog ? m_runInsertDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok || !m_model.Tree().Contains(context))
        return;
    // The data has the dialog's length, zero-filled, and hex pairs fill it from the start; an odd
    // last character and pairs beyond the length are dropped. Length 3 with "0A1" gives 0A 00 00.
    std::vector<uint8_t> data(dialog.m_length, 0);
    for (size_t i = 0; i + 1 < dialog.m_content.size() && i / 2 < data.size(); i += 2) {
        data[i / 2] = psihex::PairToByte(dialog.m_content[i], dialog.m_content[i + 1]);
    }
    // The tag text is parsed as hex and cut to its low byte.
    m_model.AddDescriptor(context, static_cast<uint8_t>(psihex::ToUInt32(dialog.m_tag)), data);
    SyncTree();
}

void CMuxPsiView::OnRemoveDescriptor() {
    // Removal is allowed where "Delete Descriptor" would be offered, and only after the operator
    // confirms.
    PsiItem* item = Target(m_model, m_contextItem, ID_PSI_DELETE_DESCRIPTOR);
    if (!item || !Confirm("Confirm deleting the description ?"))
        return;
    m_model.DeleteDescriptor(item);
    SyncTree();
    ShowItem(nullptr);
}

}  // namespace nms
