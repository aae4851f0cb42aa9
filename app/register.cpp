/*
 * Touches run-time class objects so that lookup by name finds them, and plugs the drive, string,
 * drawing and video implementations into the platform.
 */
#include "app/register.h"

#include "app/home.h"
#include "app/main_frame.h"
#include "platform/fs/drive_table.h"
#include "platform/gdi/drawing_host.h"
#include "platform/registry/registry_drives.h"
#include "platform/resources/resource.h"
#include "platform/video/hook_module.h"
#include "platform/video/mci_video.h"

namespace kestrova::app {

void RegisterApplicationClasses() {
    // Naming each class makes it known to CRuntimeClass::FromName.
    (void)RUNTIME_CLASS(CMainFrame);
    (void)RUNTIME_CLASS(CPravettoDoc);
    (void)RUNTIME_CLASS(CPravettoView);
    (void)RUNTIME_CLASS(CVueCredit);
}

void InstallPlatformHosts() {
    // Hosts are passed by address, so each accessor has to return a reference to an object that
    // outlives this call.
    fs::SetDriveHost(&registry_drive_host());
    SetStringHost(&resource_string_host());
    ui::SetDrawingHost(&gdi::drawing_host());
    video::register_video_mci_drivers();
    video::register_hook_module();
}

}  // namespace kestrova::app
