/*
 * Edits one transport-stream entry of a NIT: its TS and network ids, one delivery system
 * descriptor (cable, satellite or terrestrial), a list of LCN rows and a list of private
 * descriptors. DoModal runs OnInitDialog, which copies m_form into the controls and takes the two
 * lists from the descriptors of m_entry through ReadNitTsEntry. From then on, list edits change
 * m_form.lcnRows and m_form.privateRows and redraw the lists from them. OnOK collects the controls
 * into a copy of the form, checks it with CheckNitTsForm and builds a copy of the entry with
 * BuildNitTsEntry. Only when both succeed does it write m_form and m_entry back and accept, so a
 * refused OK leaves both members as they were.
 */
#include "pages/psi/nit_descriptor_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pages/psi/lcn_dlg.h"
#include "pages/psi/lcn_list_file.h"
#include "pages/psi/network_descriptor_dlg.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

namespace nms {
namespace {

// The channel-list values last entered, offered again for the next NORDIG LCN for the whole run.
int g_channelListId = 0;
std::string g_channelListName;
uint32_t g_countryCode = 0;

// A flat, single-row list that reads as a table: the expand indicators are hidden and a click
// selects a whole row.
QTreeWidget* MakeList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    return list;
}

// Each pair is a header caption and a column width in pixels. Calling it again replaces the whole
// header, which is how UpdateLcnColumns switches the LCN list between four and seven columns.
void SetColumns(QTreeWidget* list, const std::vector<std::pair<const char*, int>>& columns) {
    QStringList labels;
    for (const auto& c : columns)
        labels << c.first;
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(labels);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        list->setColumnWidth(i, columns[static_cast<size_t>(i)].second);
}

// Clears before adding, so SetUpDelivery can refill the same combo on every delivery change
// without duplicate entries.
void Fill(QComboBox* combo, const std::vector<std::string>& labels) {
    combo->clear();
    for (const std::string& label : labels)
        combo->addItem(QString::fromStdString(label));
}

// Maps an out-of-range index to -1, which leaves the combo with no selection. For example, a
// polarization of -1 stored by CollectForm for a non-satellite row, or index 5 on a four-entry
// list, shows nothing.
void Select(QComboBox* combo, int index) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// Gives the row number of the selected item, or -1 when none. The number equals the position in
// the backing vector because ShowLcnRows and ShowPrivateRows add one item per row, in order.
int Selected(QTreeWidget* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
}

}  // namespace

// Builds the widgets, lays them out and wires the signals; no values are filled here. That happens
// in OnInitDialog, which DoModal runs each time the dialog opens.
CNitDescriptorDlg::CNitDescriptorDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Insert Description");
    m_tsIdEdit = new QLineEdit(this);
    // Four characters, entered as hex as the "0X" caption shows, so at most FFFF.
    m_tsIdEdit->setMaxLength(4);
    m_onidEdit = new QLineEdit(this);
    m_onidEdit->setMaxLength(4);
    m_frequencyEdit = new QLineEdit(this);
    m_symbolRateEdit = new QLineEdit(this);
    m_frequencyUnit = new QLabel(this);
    m_symbolLabel = new QLabel("Symbol:", this);
    m_symbolUnit = new QLabel("MS/s", this);
    m_cable = new QRadioButton("Cable", this);
    m_satellite = new QRadioButton("Satellite", this);
    m_terrestrial = new QRadioButton("Terrestrial", this);
    m_modulation = new QComboBox(this);
    m_polarizationLabel = new QLabel("Polarization:", this);
    m_polarization = new QComboBox(this);
    m_transmissionMode = new QComboBox(this);
    m_bandwidth = new QComboBox(this);
    m_guardLabel = new QLabel("Guard Interval:", this);
    m_guardInterval = new QComboBox(this);
    m_lcnCheck = new QCheckBox("LCN", this);
    m_privateCheck = new QCheckBox("Private Descriptor", this);
    m_nordig87 = new QCheckBox("NORDIG(0x87)", this);
    m_nordigV21 = new QCheckBox("NORDIG Ver2.1", this);
    m_lcnList = MakeList(this);
    m_privateList = MakeList(this);
    SetColumns(m_privateList, {{"Tag(0X)", 80}, {"Data(0X)", 300}});
    // m_nordig87 already exists and is unchecked, so this sets the four-column LCN header.
    UpdateLcnColumns();
    // The caption order fixes the array indices that the connects below rely on: 0 Add, 1 DEL, 2
    // Edit, 3 Clear and, for LCN only, 4 Load.
    const char* lcnCaptions[5] = {"Add", "DEL", "Edit", "Clear", "Load"};
    for (int i = 0; i < 5; ++i)
        m_lcnButtons[i] = new QPushButton(lcnCaptions[i], this);
    const char* privateCaptions[4] = {"Add", "DEL", "Edit", "Clear"};
    for (int i = 0; i < 4; ++i)
        m_privateButtons[i] = new QPushButton(privateCaptions[i], this);

    auto* ids = new QHBoxLayout;
    ids->addWidget(new QLabel("TS ID:0X", this));
    ids->addWidget(m_tsIdEdit);
    ids->addWidget(new QLabel("NET. ID:0X", this));
    ids->addWidget(m_onidEdit);

    auto* deliveryBox = new QGroupBox("Delivery System Descriptor", this);
    auto* delivery = new QGridLayout(deliveryBox);
    auto* radios = new QHBoxLayout;
    for (QRadioButton* r : {m_cable, m_satellite, m_terrestrial})
        radios->addWidget(r);
    // The radio row spans all three grid columns above the label, edit and unit columns.
    delivery->addLayout(radios, 0, 0, 1, 3);
    delivery->addWidget(new QLabel("RF Out Frequency", deliveryBox), 1, 0);
    delivery->addWidget(m_frequencyEdit, 1, 1);
    delivery->addWidget(m_frequencyUnit, 1, 2);
    delivery->addWidget(m_symbolLabel, 2, 0);
    delivery->addWidget(m_symbolRateEdit, 2, 1);
    delivery->addWidget(m_symbolUnit, 2, 2);
    delivery->addWidget(new QLabel("Modulation Mode", deliveryBox), 3, 0);
    delivery->addWidget(m_modulation, 3, 1);
    delivery->addWidget(m_polarizationLabel, 4, 0);
    delivery->addWidget(m_polarization, 4, 1);
    delivery->addWidget(new QLabel("Transmission Mode:", deliveryBox), 5, 0);
    delivery->addWidget(m_transmissionMode, 5, 1);
    delivery->addWidget(new QLabel("Bandwidth:", deliveryBox), 6, 0);
    delivery->addWidget(m_bandwidth, 6, 1);
    delivery->addWidget(m_guardLabel, 7, 0);
    delivery->addWidget(m_guardInterval, 7, 1);

    auto* infoBox = new QGroupBox("Description Info", this);
    auto* info = new QVBoxLayout(infoBox);
    auto* lcnChecks = new QHBoxLayout;
    for (QCheckBox* c : {m_lcnCheck, m_nordig87, m_nordigV21})
        lcnChecks->addWidget(c);
    lcnChecks->addStretch();
    info->addLayout(lcnChecks);
    auto* lcnRow = new QHBoxLayout;
    lcnRow->addWidget(m_lcnList, 1);
    auto* lcnButtons = new QVBoxLayout;
    for (QPushButton* b : m_lcnButtons)
        lcnButtons->addWidget(b);
    lcnButtons->addStretch();
    lcnRow->addLayout(lcnButtons);
    info->addLayout(lcnRow);
    info->addWidget(m_privateCheck);
    auto* privateRow = new QHBoxLayout;
    privateRow->addWidget(m_privateList, 1);
    auto* privateButtons = new QVBoxLayout;
    for (QPushButton* b : m_privateButtons)
        privateButtons->addWidget(b);
    privateButtons->addStretch();
    privateRow->addLayout(privateButtons);
    info->addLayout(privateRow);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);

    auto* left = new QVBoxLayout;
    left->addLayout(ids);
    left->addWidget(deliveryBox);
    left->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(infoBox, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(body);
    page->addWidget(buttons);
    resize(900, 460);

    connect(buttons, &QDialogButtonBox::accepted, this, &CNitDescriptorDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_cable, &QRadioButton::clicked, this, &CNitDescriptorDlg::OnCable);
    connect(m_satellite, &QRadioButton::clicked, this, &CNitDescriptorDlg::OnSatellite);
    connect(m_terrestrial, &QRadioButton::clicked, this, &CNitDescriptorDlg::OnTerrestrial);
    connect(m_lcnCheck, &QCheckBox::clicked, this, &CNitDescriptorDlg::OnLcnCheck);
    connect(m_privateCheck, &QCheckBox::clicked, this, &CNitDescriptorDlg::OnPrivateCheck);
    connect(m_nordig87, &QCheckBox::clicked, this, &CNitDescriptorDlg::OnNordig87Check);
    connect(m_nordigV21, &QCheckBox::clicked, this, &CNitDescriptorDlg::OnNordigV21Check);
    connect(m_lcnButtons[0], &QPushButton::clicked, this, &CNitDescriptorDlg::OnAddLcn);
    connect(m_lcnButtons[1], &QPushButton::clicked, this, &CNitDescriptorDlg::OnDeleteLcn);
    connect(m_lcnButtons[2], &QPushButton::clicked, this, &CNitDescriptorDlg::OnEditLcn);
    connect(m_lcnButtons[3], &QPushButton::clicked, this, &CNitDescriptorDlg::OnClearLcn);
    connect(m_lcnButtons[4], &QPushButton::clicked, this, &CNitDescriptorDlg::OnLoadLcn);
    connect(m_privateButtons[0], &QPushButton::clicked, this, &CNitDescriptorDlg::OnAddPrivate);
    connect(m_privateButtons[1], &QPushButton::clicked, this, &CNitDescriptorDlg::OnDeletePrivate);
    connect(m_privateButtons[2], &QPushButton::clicked, this, &CNitDescriptorDlg::OnEditPrivate);
    connect(m_privateButtons[3], &QPushButton::clicked, this, &CNitDescriptorDlg::OnClearPrivate);
}

// Returns 1 when accepted and 2 otherwise. The sub-dialogs used here follow the same rule, since
// their callers test for 1. The controls are filled before exec, so every opening shows the
// current m_form and m_entry.
int CNitDescriptorDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CNitDescriptorDlg::OnInitDialog() {
    // Reset on every opening: 1 means decimal, and any other value means hex when OnEditLcn
    // formats a row.
    m_lcnFormat = 0;
    // These two lists are filled once per opening; SetUpDelivery only selects in them.
    Fill(m_transmissionMode, DeliveryValueLabels::kTransmissionMode);
    Fill(m_bandwidth, DeliveryValueLabels::kBandwidth);
    m_modulation->clear();
    m_tsIdEdit->setText(QString::fromStdString(m_form.tsId));
    m_onidEdit->setText(QString::fromStdString(m_form.onid));
    m_frequencyEdit->setText(QString::fromStdString(m_form.frequency));
    m_symbolRateEdit->setText(QString::fromStdString(m_form.symbolRate));
    // Any delivery value other than satellite or terrestrial, kNitNoDelivery included, opens as
    // cable. The value is remembered so SetUpDelivery can tell whether the row's own system is
    // chosen.
    m_openedDelivery =
        m_form.delivery == kNitSatellite || m_form.delivery == kNitTerrestrial ? m_form.delivery : kNitCable;
    (m_openedDelivery == kNitSatellite     ? m_satellite
     : m_openedDelivery == kNitTerrestrial ? m_terrestrial
                                           : m_cable)
        ->setChecked(true);
    // Runs after the radio is checked, so the combos are filled for the system that is shown.
    SetUpDelivery(m_openedDelivery);

    // The lists come from the entry's descriptors.
    const NitTsEntryLists lists = ReadNitTsEntry(m_entry);
    // The lists and check states read from the entry replace whatever m_form held for them before
    // the dialog opened.
    m_form.lcnOn = lists.lcnOn;
    m_form.nordig87 = lists.nordig87;
    m_form.nordigV21 = lists.nordigV21;
    m_form.lcnRows = lists.lcnRows;
    m_form.privateOn = lists.privateOn;
    m_form.privateRows = lists.privateRows;
    m_lcnCheck->setChecked(lists.lcnOn);
    m_nordig87->setChecked(lists.nordig87);
    m_nordigV21->setChecked(lists.nordigV21);
    m_privateCheck->setChecked(lists.privateOn);
    // Must follow the NORDIG check states set just above, because ShowLcnRows writes the three
    // extra columns only when 0x87 is checked.
    UpdateLcnColumns();
    ShowLcnRows();
    ShowPrivateRows();
    UpdateEnabled();
}

// Shows, fills and enables the controls for one delivery system. With keep, the selections come
// from m_form, not from the controls. Without keep, fixed defaults apply: cable takes modulation
// index 3 and symbol rate "6.875", and satellite takes modulation index 1, polarization index 0
// and "27.500".
void CNitDescriptorDlg::SetUpDelivery(int delivery) {
    // Editing a row keeps its values while its own delivery system is chosen; otherwise the defaults.
    const bool keep = m_editMode && delivery == m_openedDelivery;
    const bool terrestrial = delivery == kNitTerrestrial;
    // The symbol-rate row is hidden for terrestrial; the guard interval row is shown only for
    // terrestrial.
    m_symbolLabel->setVisible(!terrestrial);
    m_symbolRateEdit->setVisible(!terrestrial);
    m_symbolUnit->setVisible(!terrestrial);
    m_guardLabel->setVisible(terrestrial);
    m_guardInterval->setVisible(terrestrial);
    switch (delivery) {
        case kNitCable:
            Fill(m_modulation, DeliveryValueLabels::kCableModulation);
            Select(m_modulation, keep ? m_form.modulation : 3);
            if (!keep)
                m_symbolRateEdit->setText("6.875");
            // The disabled combos keep their old contents, but CollectForm ignores them for cable.
            m_polarization->setEnabled(false);
            m_transmissionMode->setEnabled(false);
            m_bandwidth->setEnabled(false);
            // The edit mode only changes how the unit is spelt. The frequency text itself is not
            // rescaled here.
            m_frequencyUnit->setText(m_editMode ? "MHz" : "MHZ");
            break;
        case kNitSatellite:
            m_polarizationLabel->setText("Polarization:");
            Fill(m_polarization, DeliveryValueLabels::kPolarization);
            Fill(m_modulation, DeliveryValueLabels::kSatelliteModulation);
            Select(m_modulation, keep ? m_form.modulation : 1);
            Select(m_polarization, keep ? m_form.polarization : 0);
            if (!keep)
                m_symbolRateEdit->setText("27.500");
            m_polarization->setEnabled(true);
            m_transmissionMode->setEnabled(false);
            m_bandwidth->setEnabled(false);
            m_frequencyUnit->setText(m_editMode ? "GHz" : "GHZ");
            break;
        // Terrestrial, and any other value, lands here. The polarization combo is reused as the
        // FEC rate list with a new label, and CollectForm reads fec from that same combo.
        default:
            m_polarizationLabel->setText("FEC Rate:");
            Fill(m_polarization, DeliveryValueLabels::kFecRate);
            Fill(m_guardInterval, DeliveryValueLabels::kGuardInterval);
            Fill(m_modulation, DeliveryValueLabels::kTerrestrialConstellation);
            Select(m_modulation, keep ? m_form.modulation : 2);
            Select(m_bandwidth, keep ? m_form.bandwidth : 0);
            Select(m_transmissionMode, keep ? m_form.transmissionMode : 0);
            Select(m_guardInterval, keep ? m_form.guardInterval : 0);
            Select(m_polarization, keep ? m_form.fec : 0);
            m_polarization->setEnabled(true);
            m_transmissionMode->setEnabled(true);
            m_bandwidth->setEnabled(true);
            m_frequencyUnit->setText(m_editMode ? "Hz" : "HZ");
            break;
    }
}

// Copies the controls into f but leaves f->lcnRows and f->privateRows untouched, so they keep what
// the list buttons put into m_form. Fields the chosen system does not use get -1. A cable row, for
// example, has polarization, bandwidth, transmissionMode, guardInterval and fec all at -1. With no
// radio checked, delivery becomes kNitNoDelivery.
void CNitDescriptorDlg::CollectForm(NitTsForm* f) const {
    f->tsId = m_tsIdEdit->text().toStdString();
    f->onid = m_onidEdit->text().toStdString();
    f->frequency = m_frequencyEdit->text().toStdString();
    f->symbolRate = m_symbolRateEdit->text().toStdString();
    f->delivery = m_cable->isChecked()         ? kNitCable
                  : m_satellite->isChecked()   ? kNitSatellite
                  : m_terrestrial->isChecked() ? kNitTerrestrial
                                               : kNitNoDelivery;
    f->modulation = m_modulation->currentIndex();
    f->polarization = f->bandwidth = f->transmissionMode = f->guardInterval = f->fec = -1;
    if (f->delivery == kNitSatellite)
        f->polarization = m_polarization->currentIndex();
    if (f->delivery == kNitTerrestrial) {
        f->bandwidth = m_bandwidth->currentIndex();
        f->transmissionMode = m_transmissionMode->currentIndex();
        f->guardInterval = m_guardInterval->currentIndex();
        f->fec = m_polarization->currentIndex();
    }
    f->lcnOn = m_lcnCheck->isChecked();
    f->nordig87 = m_nordig87->isChecked();
    f->nordigV21 = m_nordigV21->isChecked();
    f->privateOn = m_privateCheck->isChecked();
}

void CNitDescriptorDlg::OnOK() {
    // Works on copies of the form and the entry, so a refused check or build leaves the members
    // unchanged and keeps the dialog open with the operator's input.
    NitTsForm form = m_form;
    CollectForm(&form);
    std::string message = CheckNitTsForm(form);
    NitTsEntry entry = m_entry;
    if (message.empty())
        message = BuildNitTsEntry(form, entry);
    if (!message.empty()) {
        ShowMessageBox(message);
        return;
    }
    m_form = form;
    m_entry = entry;
    m_tsIdEdit->setText(QString::fromStdString(form.tsId));
    m_onidEdit->setText(QString::fromStdString(form.onid));
    m_frequencyEdit->setText(QString::fromStdString(form.frequency));
    m_symbolRateEdit->setText(QString::fromStdString(form.symbolRate));
    accept();
}

// ---- LCN list ----

void CNitDescriptorDlg::UpdateLcnColumns() {
    // ServiceID and LCN each get a hex column and a decimal column; NORDIG 0x87 adds the three
    // channel-list columns.
    std::vector<std::pair<const char*, int>> columns = {
        {"ServiceID(0X)", 100}, {"DEC", 45}, {"LCN(0X)", 70}, {"DEC", 45}};
    if (m_nordig87->isChecked()) {
        columns.push_back({"channel_list_id", 100});
        columns.push_back({"channel_list_name", 100});
        columns.push_back({"country_code", 80});
    }
    SetColumns(m_lcnList, columns);
}

// Rebuilds the list from m_form.lcnRows. A service id of 500 shows as "1F4" and "500". The
// channel-list name is kept in GBK and converted to UTF-8 only for display.
void CNitDescriptorDlg::ShowLcnRows() {
    m_lcnList->clear();
    const bool nordig = m_nordig87->isChecked();
    for (const LcnRow& row : m_form.lcnRows) {
        auto* item = new QTreeWidgetItem(m_lcnList);
        item->setText(0, QString::asprintf("%X", row.serviceId));
        item->setText(1, QString::asprintf("%d", row.serviceId));
        item->setText(2, QString::asprintf("%X", row.lcn));
        item->setText(3, QString::asprintf("%d", row.lcn));
        if (nordig) {
            item->setText(4, QString::asprintf("%d", row.channelListId));
            item->setText(5, QString::fromStdString(GbkToUtf8(row.channelListName)));
            item->setText(6, QString::asprintf("%d", static_cast<int>(row.countryCode)));
        }
    }
}

void CNitDescriptorDlg::ShowPrivateRows() {
    m_privateList->clear();
    for (const NetworkDescriptorRow& row : m_form.privateRows) {
        auto* item = new QTreeWidgetItem(m_privateList);
        item->setText(0, QString::asprintf("%X", row.tag));
        item->setText(1, QString::fromStdString(row.text));
    }
}

// Each list and its buttons follow their check box. The check boxes themselves are what
// CollectForm stores in the form.
void CNitDescriptorDlg::UpdateEnabled() {
    const bool lcn = m_lcnCheck->isChecked();
    m_lcnList->setEnabled(lcn);
    for (QPushButton* b : m_lcnButtons)
        b->setEnabled(lcn);
    const bool priv = m_privateCheck->isChecked();
    m_privateList->setEnabled(priv);
    for (QPushButton* b : m_privateButtons)
        b->setEnabled(priv);
}

void CNitDescriptorDlg::OnLcnCheck() {
    UpdateEnabled();
}

void CNitDescriptorDlg::OnPrivateCheck() {
    UpdateEnabled();
}

// NORDIG 0x87 and V2.1 exclude each other, so checking 0x87 clears V2.1. Either way the header
// changes, so the rows are redrawn to fill or drop the extra columns.
void CNitDescriptorDlg::OnNordig87Check() {
    if (m_nordig87->isChecked())
        m_nordigV21->setChecked(false);
    UpdateLcnColumns();
    ShowLcnRows();
}

// Checking V2.1 drops 0x87 and its three columns. Unchecking V2.1, or checking it with 0x87
// already off, changes nothing else.
void CNitDescriptorDlg::OnNordigV21Check() {
    if (m_nordigV21->isChecked() && m_nordig87->isChecked()) {
        m_nordig87->setChecked(false);
        UpdateLcnColumns();
        ShowLcnRows();
    }
}

int CNitDescriptorDlg::SelectedLcn() const {
    return Selected(m_lcnList);
}

int CNitDescriptorDlg::SelectedPrivate() const {
    return Selected(m_privateList);
}

// Fills the sub-dialog with the channel-list values last entered in any of these dialogs during
// the run. The number format the operator picks there is kept for the next Add or Edit in this
// opening.
void CNitDescriptorDlg::OnAddLcn() {
    CLcnDlg dlg(this);
    dlg.m_decimalFormat = m_lcnFormat;
    dlg.m_nordig = m_nordig87->isChecked() ? 1 : 0;
    dlg.m_channelListId = g_channelListId;
    dlg.m_channelListName = g_channelListName;
    dlg.m_countryCode = g_countryCode;
    if (dlg.DoModal() != 1)
        return;
    m_lcnFormat = dlg.m_decimalFormat;
    LcnRow row;
    row.serviceId = dlg.m_serviceId;
    row.lcn = dlg.m_lcnValue;
    // Only a NORDIG entry updates the remembered channel-list values and fills them into the row;
    // otherwise the row keeps LcnRow's defaults for them.
    if (dlg.m_nordig) {
        g_channelListId = dlg.m_channelListId;
        g_channelListName = dlg.m_channelListName;
        g_countryCode = dlg.m_countryCode;
        row.channelListId = dlg.m_channelListId;
        row.channelListName = dlg.m_channelListName;
        row.countryCode = dlg.m_countryCode;
    }
    m_form.lcnRows.push_back(row);
    ShowLcnRows();
}

// The ids are put into the sub-dialog as text in the current format: with m_lcnFormat 1, service
// 500 reads "500", otherwise "1F4". The row is changed in place only after OK. Unlike Add, editing
// does not update the remembered channel-list values.
void CNitDescriptorDlg::OnEditLcn() {
    const int selected = SelectedLcn();
    if (selected < 0 || selected >= static_cast<int>(m_form.lcnRows.size())) {
        ShowMessageBox("Please Select List");
        return;
    }
    LcnRow& row = m_form.lcnRows[static_cast<size_t>(selected)];
    CLcnDlg dlg(this);
    dlg.m_decimalFormat = m_lcnFormat;
    const char* format = m_lcnFormat == 1 ? "%d" : "%X";
    dlg.m_serviceIdText = QString::asprintf(format, row.serviceId).toStdString();
    dlg.m_lcnText = QString::asprintf(format, row.lcn).toStdString();
    dlg.m_nordig = m_nordig87->isChecked() ? 1 : 0;
    dlg.m_channelListId = row.channelListId;
    dlg.m_channelListName = row.channelListName;
    dlg.m_countryCode = row.countryCode;
    if (dlg.DoModal() != 1)
        return;
    m_lcnFormat = dlg.m_decimalFormat;
    row.serviceId = dlg.m_serviceId;
    row.lcn = dlg.m_lcnValue;
    if (dlg.m_nordig) {
        row.channelListId = dlg.m_channelListId;
        row.channelListName = dlg.m_channelListName;
        row.countryCode = dlg.m_countryCode;
    }
    ShowLcnRows();
}

// The row number from the list is the vector index, so erasing it and redrawing keeps the list and
// m_form in step.
void CNitDescriptorDlg::OnDeleteLcn() {
    const int selected = SelectedLcn();
    if (selected < 0 || selected >= static_cast<int>(m_form.lcnRows.size())) {
        ShowMessageBox("Please Select List");
        return;
    }
    m_form.lcnRows.erase(m_form.lcnRows.begin() + selected);
    ShowLcnRows();
}

void CNitDescriptorDlg::OnClearLcn() {
    // Clearing needs an OK from the operator; Cancel keeps the rows.
    if (ShowMessageBox("Clear all LCN?", "", MB_OKCANCEL) != IDOK)
        return;
    m_form.lcnRows.clear();
    ShowLcnRows();
}

// The rows are cleared and redrawn before the file is read, so a file that cannot be opened, or a
// bad first line, leaves the LCN list empty. A file that cannot be opened does so with no message.
// Only a kOk result fills the rows and sets m_fileLoaded.
void CNitDescriptorDlg::OnLoadLcn() {
    FileRequest request;
    request.filter = "*.txt|*.txt||";
    request.defaultExt = "lcn";
    const std::string path = Prompt().ChooseFile(request);
    if (path.empty())
        return;
    m_form.lcnRows.clear();
    ShowLcnRows();
    const LcnFileResult file = ReadLcnListFile(path);
    switch (file.status) {
        case LcnFileRead::kCannotOpen:
            return;
        case LcnFileRead::kNoFirstLine:
            ShowMessageBox("Error config.:" + path + "," + file.firstLine + ";");
            return;
        case LcnFileRead::kBadFirstLine:
            ShowMessageBox("Error benter!");
            return;
        case LcnFileRead::kOk:
            break;
    }
    m_form.lcnRows = file.rows;
    m_fileLoaded = true;
    ShowLcnRows();
}

// ---- Private descriptors ----

void CNitDescriptorDlg::OnAddPrivate() {
    // Appends the tag and data from the sub-dialog as a new row; nothing is added on Cancel.
    CNetworkDescriptorDlg dlg(this);
    if (dlg.DoModal() != 1)
        return;
    m_form.privateRows.push_back({dlg.m_tag, dlg.m_data});
    ShowPrivateRows();
}

void CNitDescriptorDlg::OnEditPrivate() {
    const int selected = SelectedPrivate();
    if (selected < 0 || selected >= static_cast<int>(m_form.privateRows.size())) {
        ShowMessageBox("Please Select List");
        return;
    }
    NetworkDescriptorRow& row = m_form.privateRows[static_cast<size_t>(selected)];
    CNetworkDescriptorDlg dlg(this);
    // The sub-dialog is filled with the tag as hex text and the stored data text. OK replaces the
    // whole row.
    dlg.m_tagText = QString::asprintf("%X", row.tag).toStdString();
    dlg.m_dataText = row.text;
    if (dlg.DoModal() != 1)
        return;
    row = {dlg.m_tag, dlg.m_data};
    ShowPrivateRows();
}

// Removes the selected private descriptor by its vector index and redraws the list.
void CNitDescriptorDlg::OnDeletePrivate() {
    const int selected = SelectedPrivate();
    if (selected < 0 || selected >= static_cast<int>(m_form.privateRows.size())) {
        ShowMessageBox("Please Select List");
        return;
    }
    m_form.privateRows.erase(m_form.privateRows.begin() + selected);
    ShowPrivateRows();
}

void CNitDescriptorDlg::OnClearPrivate() {
    // As with the LCN list, clearing all private descriptors needs an OK from the operator.
    if (ShowMessageBox("Clear all Private Descriptor?", "", MB_OKCANCEL) != IDOK)
        return;
    m_form.privateRows.clear();
    ShowPrivateRows();
}

}  // namespace nms
