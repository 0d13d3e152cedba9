// The DDE client window: it finds the shell when it is made, passes the
// setup program's commands on and waits for their answers, and ends the
// conversation when it goes.
#include <map>
#include <string>

#include "platform/dde.h"
#include "platform/system.h"
#include "platform/winexec.h"
#include "setup/program_group.h"

namespace setup {
namespace {

// The partner of each client window (the shell's window; none while there
// is none). There is one client at a time, but a map keeps the handle whole,
// which a 16-bit window word could not.
std::map<HWND, HWND> gPartners;

HWND PartnerOf(HWND client) {
    auto found = gPartners.find(client);
    return found == gPartners.end() ? nullptr : found->second;
}

void Initiate(HWND client, LPARAM names) {
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), names);
}

// This layer sends no WM_NCCREATE; WM_CREATE comes at the same point for a
// window without a frame of its own, and carries the same parameter.
LRESULT OnCreate(HWND client, LPARAM lParam) {
    DefWindowProc(client, WM_CREATE, 0, lParam);
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    const auto names = reinterpret_cast<LPARAM>(create->lpCreateParams);
    gPartners[client] = nullptr;
    Initiate(client, names);
    if (PartnerOf(client) == nullptr) {
        // Nobody answered: start the application and ask once more.
        UINT_PTR application = 0;
        UnpackDDElParam(WM_DDE_INITIATE, names, &application, nullptr);
        char name[ATOM_TEXT_MAX + 1];
        if (GlobalGetAtomName(static_cast<ATOM>(application), name, sizeof name) > 0) {
            WinExec(name, SW_RESTORE);
            Initiate(client, names);
        }
    }
    return 0;
}

void OnAck(HWND client, HWND sender) {
    HWND partner = PartnerOf(client);
    if (partner == nullptr) {
        gPartners[client] = sender;
    } else if (sender != partner) {
        // One shell is enough: a second that answers is sent away.
        PostMessage(sender, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client), 0);
    }
    // A late answer of the partner itself, after its wait gave up, is
    // dropped.
}

// Passes a command block on and waits for the partner's answer to it: 1 for
// a positive acknowledgement, 0 for a negative one, for none in time, or
// without a partner.
LRESULT OnExecute(HWND client, LPARAM lParam) {
    HWND partner = PartnerOf(client);
    if (partner == nullptr) {
        return 0;
    }
    UINT_PTR unused = 0;
    UINT_PTR block = 0;
    UnpackDDElParam(WM_DDE_EXECUTE, lParam, &unused, &block);
    if (!PostMessage(partner, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client), lParam)) {
        return 0;
    }
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        MSG msg;
        if (waited >= DDE_ACK_TIME_LIMIT_MS ||
            !DdeWaitMessage(client, WM_DDE_ACK, DDE_ACK_TIME_LIMIT_MS - waited, &msg)) {
            return 0;  // a shell that does not answer has refused
        }
        UINT_PTR status = 0;
        UINT_PTR answered = 0;
        UnpackDDElParam(WM_DDE_ACK, msg.lParam, &status, &answered);
        // An answer of another window, or a late one to an earlier command,
        // is not the answer to this one.
        if (reinterpret_cast<HWND>(msg.wParam) == partner && answered == block) {
            return (status & DDE_FACK) != 0 ? 1 : 0;
        }
    }
}

void OnData(HWND client, HWND sender, LPARAM lParam) {
    if (sender == PartnerOf(client)) {
        return;
    }
    UINT_PTR data = 0;
    UINT_PTR item = 0;
    UnpackDDElParam(WM_DDE_DATA, lParam, &data, &item);
    if (data != 0) {
        GlobalFree(reinterpret_cast<HGLOBAL>(data));
    }
    if (item != 0) {
        GlobalDeleteAtom(static_cast<ATOM>(item));
    }
}

void OnDestroy(HWND client) {
    HWND partner = PartnerOf(client);
    gPartners.erase(client);
    if (partner == nullptr) {
        return;
    }
    PostMessage(partner, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client), 0);
    MSG msg;
    DdeWaitMessage(client, WM_DDE_TERMINATE, DDE_TERMINATE_WAIT_MS, &msg);
}

}  // namespace

extern "C" LRESULT DDECLIENTPROC(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto sender = reinterpret_cast<HWND>(wParam);
    switch (message) {
        case WM_CREATE:
            return OnCreate(client, lParam);
        case WM_DDE_ACK:
            OnAck(client, sender);
            return 0;
        case WM_DDE_EXECUTE:
            return OnExecute(client, lParam);
        case WM_DDE_TERMINATE:
            // Only the partner ends the conversation; the goodbye of a
            // window that was sent away is no reason to end it.
            if (HWND partner = PartnerOf(client); partner != nullptr && sender == partner) {
                PostMessage(partner, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client), 0);
                gPartners[client] = nullptr;
            }
            return 0;
        case WM_DDE_DATA:
            OnData(client, sender, lParam);
            return 0;
        case WM_DESTROY:
            OnDestroy(client);
            return 0;
        default:
            return DefWindowProc(client, message, wParam, lParam);
    }
}

bool RegisterDdeClientClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DDECLIENTPROC;
    wc.hInstance = GetProgramInstance();
    wc.lpszClassName = DDE_CLIENT_CLASS;
    return RegisterClass(&wc) != 0;
}

void UnregisterDdeClientClass() {
    UnregisterClass(DDE_CLIENT_CLASS, GetProgramInstance());
}

}  // namespace setup
