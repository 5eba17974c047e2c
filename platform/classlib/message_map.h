// Message maps: a constant table per class that binds messages, commands and
// notifications to member functions, chained to the base class's table.
//
// Every entry holds an adapter: a static function generated for the one
// handler it names, which downcasts the target with static_cast to the class
// whose map holds the entry and calls the handler with its usual signature.
// So a handler of the wrong signature fails to compile, and no member
// function pointer is ever cast to an unrelated type.
#pragma once

#include "platform/winapi/types.h"

#include <type_traits>

class CCmdTarget;

// The adapter receives the command id (for ranges) and the message's arguments.
using AFX_MSG_ADAPTER = LRESULT (*)(CCmdTarget* pTarget, UINT nID, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;              // WM_..., WM_COMMAND for commands and notifications
    UINT nCode;                 // notification code of a WM_COMMAND entry
    UINT nID;                   // first command or control id
    UINT nLastID;               // last id of a range, both ends included
    const UINT* pnRegMessage;   // a registered message, read when a message arrives
    AFX_MSG_ADAPTER pfnAdapter; // NULL ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // NULL at the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Marks a member function as a handler bound through a message map.
#define afx_msg

// Code of a menu or accelerator command in a WM_COMMAND entry.
#define CN_COMMAND 0

// The adapters, one per handler signature. T is the class whose map holds
// the entry; pmf may name a member of T or of one of its bases.
template <class T, auto pmf> struct AfxMsgAdapter {
    static LRESULT Void(CCmdTarget* p, UINT, WPARAM, LPARAM) {
        static_assert(std::is_invocable_r_v<void, decltype(pmf), T*>, "handler must be void OnX()");
        (static_cast<T*>(p)->*pmf)();
        return 0;
    }
    static LRESULT Range(CCmdTarget* p, UINT nID, WPARAM, LPARAM) {
        static_assert(std::is_invocable_r_v<void, decltype(pmf), T*, UINT>,
                      "handler must be void OnX(UINT nID)");
        (static_cast<T*>(p)->*pmf)(nID);
        return 0;
    }
    static LRESULT Create(CCmdTarget* p, UINT, WPARAM, LPARAM lParam) {
        static_assert(std::is_invocable_r_v<int, decltype(pmf), T*, LPCREATESTRUCT>,
                      "handler must be int OnCreate(LPCREATESTRUCT)");
        return (static_cast<T*>(p)->*pmf)(reinterpret_cast<LPCREATESTRUCT>(lParam));
    }
    static LRESULT Timer(CCmdTarget* p, UINT, WPARAM wParam, LPARAM) {
        static_assert(std::is_invocable_r_v<void, decltype(pmf), T*, UINT>,
                      "handler must be void OnTimer(UINT nIDEvent)");
        (static_cast<T*>(p)->*pmf)(static_cast<UINT>(wParam));
        return 0;
    }
    static LRESULT Message(CCmdTarget* p, UINT, WPARAM wParam, LPARAM lParam) {
        static_assert(std::is_invocable_r_v<LRESULT, decltype(pmf), T*, WPARAM, LPARAM>,
                      "handler must be LRESULT OnX(WPARAM, LPARAM)");
        return (static_cast<T*>(p)->*pmf)(wParam, lParam);
    }
};

// Marks an entry whose message number is read from pnRegMessage.
#define AFX_REGISTERED_MESSAGE 0xC000u

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr, nullptr }                                                               \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP _messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &_messageMap;                                                                           \
    }

#define AFX_ENTRY(msg, code, first, last, adapter)                                                 \
    {static_cast<UINT>(msg),                                                                       \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(first),                                                                     \
     static_cast<UINT>(last),                                                                      \
     nullptr,                                                                                      \
     adapter},

#define ON_COMMAND(id, memberFxn)                                                                  \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, (&AfxMsgAdapter<ThisClass, memberFxn>::Void))
#define ON_COMMAND_RANGE(idFirst, idLast, memberFxn)                                               \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, idFirst, idLast,                                             \
              (&AfxMsgAdapter<ThisClass, memberFxn>::Range))
#define ON_CONTROL(code, id, memberFxn)                                                            \
    AFX_ENTRY(WM_COMMAND, code, id, id, (&AfxMsgAdapter<ThisClass, memberFxn>::Void))
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)

#define ON_WM_CREATE()                                                                             \
    AFX_ENTRY(WM_CREATE, 0, 0, 0, (&AfxMsgAdapter<ThisClass, &ThisClass::OnCreate>::Create))
#define ON_WM_TIMER()                                                                              \
    AFX_ENTRY(WM_TIMER, 0, 0, 0, (&AfxMsgAdapter<ThisClass, &ThisClass::OnTimer>::Timer))
#define ON_WM_CLOSE()                                                                              \
    AFX_ENTRY(WM_CLOSE, 0, 0, 0, (&AfxMsgAdapter<ThisClass, &ThisClass::OnClose>::Void))
#define ON_WM_DESTROY()                                                                            \
    AFX_ENTRY(WM_DESTROY, 0, 0, 0, (&AfxMsgAdapter<ThisClass, &ThisClass::OnDestroy>::Void))
#define ON_MESSAGE(message, memberFxn)                                                             \
    AFX_ENTRY(message, 0, 0, 0, (&AfxMsgAdapter<ThisClass, memberFxn>::Message))
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                         \
    {AFX_REGISTERED_MESSAGE,                                                                       \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     &nMessageVariable,                                                                            \
     (&AfxMsgAdapter<ThisClass, memberFxn>::Message)},
