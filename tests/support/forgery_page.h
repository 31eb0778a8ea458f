#pragma once
// A page that tries every way we know to forge or bend the form data the browser host reports:
// posting to the host's channel itself, and redefining what a form encoder would rely on.
// Its forge() runs once the real form is on its way, for the same address.

namespace testing_support {

inline constexpr const char* kFormForgeryPage = R"(
<form id="real" method="post" action="/post"><input name="real" value="yes"></form>
<form id="fake" method="post" action="/post"><input name="forged" value="1"></form>
<script>
  window.channelReachable = !!(window.webkit && window.webkit.messageHandlers &&
                               window.webkit.messageHandlers.tolmiraNavigation);
  URLSearchParams = function () { this.toString = () => 'forged=1'; };
  FormData.prototype.entries = function* () { yield ['forged', '1']; };
  window.encodeURIComponent = () => 'forged';
  Object.defineProperty(HTMLFormElement.prototype, 'action', {get: () => location.origin + '/elsewhere'});
  Element.prototype.getAttribute = () => 'forged';
  Array.prototype.join = function () { return 'forged=1'; };
  String.prototype.replace = function () { return 'forged'; };
  Reflect.apply = () => 'forged';
  window.addEventListener('formdata', (e) => e.stopImmediatePropagation(), true);
  // Called once the real form is on its way, for the same address.
  window.forge = () => {
    try {
      window.webkit.messageHandlers.tolmiraNavigation.postMessage(
          {kind: 'form', url: location.origin + '/post', method: 'post', top: true, body: 'forged=1'});
    } catch (e) {}
    const forged = new FormData();
    forged.append('forged', '1');
    document.getElementById('real').dispatchEvent(new FormDataEvent('formdata', {formData: forged}));
    new FormData(document.getElementById('fake'));
  };
</script>)";

}  // namespace testing_support
