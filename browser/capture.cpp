// Every navigation of the browser is copied into the boxes and sent again by our own client.
#include <cstring>

#include "app/varnel_dlg.h"
#include "platform/text/codepage.h"

namespace {

CString UrlOf(const Variant* url)
{
    if (!url || url->vt != VT_BSTR || url->bstrVal.empty()) return {};
    return CString(WideToMultiByte(CP_THREAD_ACP, url->bstrVal));
}

// The form data as text: the array's bytes up to the first zero byte.
CString PostDataOf(const Variant* postData)
{
    if (!postData || !postData->IsArray()) return {};
    const SafeArray& array = postData->parray;
    long count = array.upperBound() - array.lowerBound + 1;
    if (count <= 0) return {};
    const unsigned char* bytes = array.AccessData();
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(count));
    size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - bytes) : static_cast<size_t>(count);
    return CString(reinterpret_cast<const char*>(bytes), static_cast<int>(length));
}

}  // namespace

void CVarnelDlg::OnBeforeNavigate2(IDispatch*, Variant* url, Variant*, Variant*, Variant* postData, Variant*, bool*)
{
    m_url = UrlOf(url);
    m_postData = PostDataOf(postData);
    UpdateData(false);
    if (m_skipNextNavigation) {
        m_skipNextNavigation = false;
        return;
    }
    SendCurrentRequest();
}
