/*
 * Keeps the ordered nodes and their devices in step with the registry and tells the listener of
 * each change. Loading empties both, then replays the file through FindOrAddNode and AddDevice
 * with m_loading set, so address conflicts are gathered and shown in one box at the end. Operator
 * adds, edits and renames save through AutoSave; loading and deletion do not.
 */
#include "devices/device_tree_model.h"

#include <algorithm>

#include "devices/device_list_file.h"
#include "devices/device_type_catalogue.h"
#include "platform/codepage.h"
#include "platform/data_folder.h"
#include "platform/prompt.h"

namespace nms {

// Example: name A, others B and C, otherCount 12 gives A's line, then Name:B, C, then "... and 10
// more". Names are converted from GBK for display.
std::string AddressConflictText(const AddressConflict& conflict) {
    std::string text = GbkToUtf8(conflict.deviceName) + " IP Conflict With Other Device,\nName:";
    for (size_t i = 0; i < conflict.others.size(); ++i)
        text += (i ? ", " : "") + GbkToUtf8(conflict.others[i]);
    if (conflict.otherCount > conflict.others.size())
        text += "\n... and " + std::to_string(conflict.otherCount - conflict.others.size()) + " more";
    return text;
}

// With several conflicts, each gets one line naming only its first other device. Example: ten
// collected out of 25 gives ten lines and "... and 15 more".
std::string LoadConflictsText(const std::vector<AddressConflict>& first, size_t total) {
    if (first.empty())
        return std::string();
    if (total == 1)
        return AddressConflictText(first.front());
    std::string text;
    for (const AddressConflict& c : first) {
        text += text.empty() ? "" : "\n";
        text += GbkToUtf8(c.deviceName) + " IP Conflict With Other Device, Name:" +
                (c.others.empty() ? std::string() : GbkToUtf8(c.others.front()));
    }
    if (total > first.size())
        text += "\n... and " + std::to_string(total - first.size()) + " more";
    return text;
}

DeviceTreeModel::DeviceTreeModel(DeviceRegistry& registry) : m_registry(registry) {}

std::string DeviceTreeModel::DefaultListPath() {
    return DataFilePath("devinfo.db");
}

int DeviceTreeModel::FindNode(const std::string& name) const {
    auto it = m_nodeIndex.find(name);
    return it == m_nodeIndex.end() ? -1 : it->second;
}

void DeviceTreeModel::RebuildNodeIndex() {
    m_nodeIndex.clear();
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_nodeIndex.emplace(m_nodes[i].name, int(i));  // the first of equal names wins
}

// Scans every node's devices in turn; a device found in no node gives -1.
int DeviceTreeModel::NodeOf(const DeviceRecord* device) const {
    for (size_t i = 0; i < m_nodes.size(); ++i)
        for (const DevicePtr& d : m_nodes[i].devices)
            if (d.get() == device)
                return int(i);
    return -1;
}

bool DeviceTreeModel::LoadDevices(const std::string& path) {
    std::vector<FileDeviceRecord> records;
    // The file is read before anything is cleared, so a failed read leaves the tree and registry
    // as they were.
    if (!ReadDeviceListFile(path.empty() ? DefaultListPath() : path, &records))
        return false;
    // The records of the list loaded before go with their tree: a list that stayed behind unseen would
    // still be polled and saved again.
    for (const TreeNode& node : m_nodes)
        for (const DevicePtr& d : node.devices)
            if (m_listener)
                m_listener->OnDeviceRemoving(d.get());
    // The listener has heard of each old record while the registry still held it. Only after that
    // are the nodes, the name index and the registry emptied.
    m_nodes.clear();
    m_nodeIndex.clear();
    m_registry.Clear();
    m_registry.Reserve(records.size());
    if (m_listener)
        m_listener->OnTreeCleared();
    // A list may hold hundreds of devices behind one address (one gateway, many ports): they are told in
    // one box once the list is in, never a box for each pair.
    m_loading = true;
    m_loadConflicts.clear();
    m_loadConflictCount = 0;
    // A record with a node name makes sure its node exists, even when it names no device. A device
    // goes under the node named in its record.
    for (const FileDeviceRecord& r : records) {
        if (!r.nodeName.empty())
            FindOrAddNode(r.nodeName);
        if (!r.deviceName.empty())
            AddDevice(r.nodeName, r.deviceName, r.typeCode, r.address, r.port);
    }
    m_loading = false;
    if (m_listener)
        m_listener->OnDevicesLoaded();
    const std::vector<AddressConflict> conflicts = std::move(m_loadConflicts);
    m_loadConflicts.clear();
    // The box comes after OnDevicesLoaded, so the tree already shows the devices it names. It is
    // skipped when no device shared an address.
    if (m_loadConflictCount > 0)
        ShowMessageBox(LoadConflictsText(conflicts, m_loadConflictCount));
    return true;
}

bool DeviceTreeModel::SaveDevices(const std::string& path) {
    const std::string target = path.empty() ? DefaultListPath() : path;
    std::string error;
    // Writes the registry's snapshot, so the file follows insertion order, not tree order.
    if (WriteDeviceListFile(target, m_registry.Snapshot(), &error))
        return true;
    ShowMessageBox("Cannot save the device list to " + target + ": " + error, std::string(), MB_ICONERROR);
    return false;
}

int DeviceTreeModel::FindOrAddNode(const std::string& name) {
    const int found = FindNode(name);
    if (found >= 0)
        return found;
    m_nodes.push_back(TreeNode{name, {}});
    m_nodeIndex.emplace(name, int(m_nodes.size()) - 1);
    if (m_listener)
        m_listener->OnNodeAdded(int(m_nodes.size()) - 1);
    return int(m_nodes.size()) - 1;
}

// Outside a load, each conflict names up to kConflictsNamed others. During a load only the first
// kConflictsNamed conflicts do; later ones ask for a limit of 0, so FindByAddress only counts.
// except keeps an edited device from counting itself.
void DeviceTreeModel::WarnConflicts(const std::string& deviceName, uint32_t address,
                                    const DeviceRecord* except) {
    // Past the first conflicts of a load only the count is kept: no names are looked up.
    const bool named = !m_loading || m_loadConflicts.size() < kConflictsNamed;
    AddressConflict conflict;
    conflict.deviceName = deviceName;
    for (const DevicePtr& other :
         m_registry.FindByAddress(address, named ? kConflictsNamed : 0, except, &conflict.otherCount))
        conflict.others.push_back(other->deviceName);
    if (conflict.otherCount == 0)
        return;
    if (!m_loading) {
        ShowMessageBox(AddressConflictText(conflict));
        return;
    }
    ++m_loadConflictCount;
    if (named)
        m_loadConflicts.push_back(std::move(conflict));
}

DevicePtr DeviceTreeModel::AddDevice(const std::string& nodeName, const std::string& deviceName,
                                     uint16_t typeCode, uint32_t address, uint16_t port,
                                     const TreeSelection& selection) {
    if (!FindDeviceTypeByCode(typeCode))
        return nullptr;
    // The operator's road is taken only with an empty node name and a selection. A stale or absent
    // node index fails the range check below.
    const bool operatorRoad = nodeName.empty() && !selection.IsNone();
    const int node = operatorRoad ? selection.node : FindNode(nodeName);
    if (node < 0 || node >= int(m_nodes.size()))
        return nullptr;

    // The warning comes before Append, so the new record is not among the devices it shares its
    // address with.
    WarnConflicts(deviceName, address, nullptr);

    auto device = std::make_shared<DeviceRecord>();
    device->nodeName = m_nodes[node].name.substr(0, kDeviceNameBytes - 1);
    device->deviceName = deviceName.substr(0, kDeviceNameBytes - 1);
    device->typeCode = typeCode;
    device->address = address;
    device->port = port;
    m_nodes[node].devices.push_back(device);
    m_registry.Append(device);
    if (m_listener)
        m_listener->OnDeviceAdded(node, device.get());
    // Only the operator's road saves; devices added while loading are not written back.
    if (operatorRoad)
        AutoSave();
    return device;
}

void DeviceTreeModel::EditDevice(DeviceRecord* device, const std::string& deviceName, uint32_t address,
                                 uint16_t port, uint16_t typeCode) {
    // The warning runs with the device itself excluded, before its new address is stored.
    WarnConflicts(deviceName, address, device);
    m_registry.Edit(device, [&](DeviceRecord& d) {
        d.address = address;
        d.deviceName = deviceName.substr(0, kDeviceNameBytes - 1);
        d.port = port;
        d.typeCode = typeCode;
    });
    if (m_listener)
        m_listener->OnDeviceChanged(device);
    AutoSave();
}

void DeviceTreeModel::RenameNode(int node, const std::string& name) {
    if (node < 0 || node >= int(m_nodes.size()))
        return;
    // The node keeps the full name, while each record gets it cut to kDeviceNameBytes - 1 bytes,
    // each through the registry's Edit.
    m_nodes[node].name = name;
    RebuildNodeIndex();
    for (const DevicePtr& d : m_nodes[node].devices)
        m_registry.Edit(d.get(), [&](DeviceRecord& r) { r.nodeName = name.substr(0, kDeviceNameBytes - 1); });
    if (m_listener)
        m_listener->OnNodeRenamed(node);
    AutoSave();
}

DeviceTreeModel::DeleteResult DeviceTreeModel::DeleteSelected(const TreeSelection& selection) {
    if (selection.IsNone() || selection.node >= int(m_nodes.size()))
        return DeleteResult::Nothing;
    TreeNode& node = m_nodes[selection.node];
    if (selection.IsNode() && !node.devices.empty()) {
        ShowMessageBox("Please delete device first!");
        return DeleteResult::HasDevices;
    }
    const std::string text = selection.IsDevice() ? selection.device->deviceName : node.name;
    if (!Confirm("Sure to delete '" + GbkToUtf8(text) + "' ?"))
        return DeleteResult::Cancelled;
    if (selection.IsDevice()) {
        auto it = std::find_if(node.devices.begin(), node.devices.end(),
                               [&](const DevicePtr& d) { return d.get() == selection.device; });
        // The selected device may no longer be under the selected node; then nothing is removed.
        if (it == node.devices.end())
            return DeleteResult::Nothing;
        DevicePtr keep = *it;  // the record lives until the listeners are done with it
        // Listeners hear of the removal while the record is still listed and still in its node.
        if (m_listener)
            m_listener->OnDeviceRemoving(keep.get());
        m_registry.Remove(keep.get());
        node.devices.erase(it);
    } else {
        // Reached only for an empty node. Erasing shifts every later index, so the name index is
        // rebuilt before listeners hear of it.
        m_nodes.erase(m_nodes.begin() + selection.node);
        RebuildNodeIndex();
        if (m_listener)
            m_listener->OnNodeRemoved(selection.node);
    }
    return DeleteResult::Deleted;
}

// The hook runs whatever SaveDevices returned.
void DeviceTreeModel::AutoSave() {
    SaveDevices(std::string());
    if (m_autoSaved)
        m_autoSaved();
}

}  // namespace nms
