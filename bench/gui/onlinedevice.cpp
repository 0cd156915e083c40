/*
 * Sets up one process-wide gum tree holding a single online device, and takes writer, user manager
 * and tree down in reverse order.
 */
#include "bench/gui/onlinedevice.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "model/gui_settings.h"
#include "model/registry.h"

OnlineDevice::OnlineDevice()
{
    gum::Init();
    model::RegisterTemplates();
    UserManager::Create();
    writer = std::make_unique<gum::Proxy>();
    writer->SetLevel(7);
    model::BuildGuiSettings(*writer);
    gum::Tree* tree = gum::Tree::Get();
    const gum::ElementPtr device = gum::Tree::CreateElement("DEV", wxString::FromUTF8("Sorvani-K\u00b2 48"));
    gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath), device);
    tree->NotifyProxies(nullptr, gum::DevicesPath + gum::Path("DEV"), &gum::Proxy::OnElementAdded);
    // The level passed here repeats the 7 given to the writer above.
    gum::GuardedSet<bool>(tree, 7, writer.get(), gum::Path("/Global/Project/Devices/DEV/About", "Online"),
                          &gum::Property::SetValue, true);
}

OnlineDevice::~OnlineDevice()
{
    // Reset by hand because a member is otherwise destroyed after this body, when the tree is
    // already shut down.
    writer.reset();
    UserManager::Destroy();
    gum::Shutdown();
}
