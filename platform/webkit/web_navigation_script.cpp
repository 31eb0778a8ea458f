#include "platform/webkit/web_navigation_script.h"

// Which window a link or a GET form sends its navigation to; nothing else. Every DOM value is
// read through this world's own prototypes: a page cannot redefine them here, and a form
// control named "action" or "getAttribute" shadows the form's own members.
const char* const kNavigationScript = R"JS(
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tolmiraNavigation;
  if (!channel) return;
  const send = channel.postMessage.bind(channel);

  const apply = Reflect.apply;
  const getter = (proto, name) => Object.getOwnPropertyDescriptor(proto, name).get;
  const formAction = getter(HTMLFormElement.prototype, 'action');
  const formMethod = getter(HTMLFormElement.prototype, 'method');
  const formTarget = getter(HTMLFormElement.prototype, 'target');
  const isTopWindow = window === window.top;

  const baseTarget = () => {
    const base = document.querySelector('base[target]');
    return base ? base.getAttribute('target') : '';
  };

  // Whether a navigation aimed at `target` from this frame lands in the top-level window.
  const targetsTop = (target) => {
    const name = target || baseTarget();
    const keyword = name.toLowerCase();
    if (name === '' || keyword === '_self' || name === window.name) return isTopWindow;
    if (keyword === '_top' || keyword === '_blank') return true;
    if (keyword === '_parent') return window.parent === window.top;
    try {
      return window.top.name === name;
    } catch (crossOrigin) {
      return false;
    }
  };

  // A GET form's navigation replaces its action's query by the form's entries; the host
  // matches it by the address without query and fragment.
  const withoutQuery = (address) => {
    const url = new URL(address);
    url.hash = '';
    url.search = '';
    return url.href;
  };

  // The submit event names the button; the form data event that follows in the same task does not.
  let lastSubmit = null;
  window.addEventListener('submit', (event) => {
    if (!event.isTrusted) return;
    lastSubmit = { form: event.target, submitter: event.submitter };
    setTimeout(() => { lastSubmit = null; }, 0);
  }, true);

  window.addEventListener('formdata', function onFormData(event) {
    // "new FormData(form)" fires the event too, without submitting anything.
    const caller = String(new Error().stack).split('\n')[1];
    if (!event.isTrusted || caller === 'FormData@[native code]') return;
    const form = event.target;
    if (!(form instanceof HTMLFormElement)) return;
    const submitter = lastSubmit && lastSubmit.form === form ? lastSubmit.submitter : null;
    const overrides = (attribute) => submitter !== null && submitter.hasAttribute(attribute);
    const method = overrides('formmethod') ? submitter.formMethod : apply(formMethod, form, []);
    if (method !== 'get') return;  // a POST says where it goes in its own request
    const action = overrides('formaction') ? submitter.formAction : apply(formAction, form, []);
    const target = overrides('formtarget') ? submitter.formTarget : apply(formTarget, form, []);
    send({ kind: 'form', url: withoutQuery(action), top: targetsTop(target) });
  }, true);

  window.addEventListener('click', (event) => {
    for (const node of event.composedPath()) {
      if (!(node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement)) continue;
      if (!node.hasAttribute('href')) continue;
      send({ kind: 'link', url: node.href, top: targetsTop(node.target) });
      return;
    }
  }, true);
})();
)JS";
