#include "platform/webkit/web_navigation_script.h"

// Every DOM value is read through this world's own prototypes: a page cannot redefine them
// here, and a form control named "action" or "getAttribute" shadows the form's own members.
// A form's body is taken from its "formdata" event, which the browser fires with the entry
// list it is about to send; the host pairs it with the POST navigation that follows.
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
  const linkSearch = getter(HTMLAnchorElement.prototype, 'search');
  const setAttribute = Element.prototype.setAttribute;
  const entries = FormData.prototype.entries;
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

  const hex = (code) => '%' + (code < 16 ? '0' : '') + code.toString(16).toUpperCase();
  const asciiFormChar = (code) => {
    if ((code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5A) || (code >= 0x61 && code <= 0x7A) ||
        code === 0x2A || code === 0x2D || code === 0x2E || code === 0x5F)
      return String.fromCharCode(code);
    return code === 0x20 ? '+' : hex(code);
  };

  // A link of this document encodes its query in the document's character set, with the
  // characters the set lacks as "&#N;", which is how the browser encodes a form here.
  const encodeInDocumentCharset = (text) => {
    const link = document.createElementNS('http://www.w3.org/1999/xhtml', 'a');
    apply(setAttribute, link, ['href', 'http://localhost/?' + text]);
    return apply(linkSearch, link, []).slice(1);
  };

  const formEncode = (text) => {
    let out = '';
    let wide = '';
    for (const ch of text) {
      const code = ch.codePointAt(0);
      if (code < 0x80) {
        if (wide) out += encodeInDocumentCharset(wide);
        wide = '';
        out += asciiFormChar(code);
      } else {
        wide += ch;
      }
    }
    return wide ? out + encodeInDocumentCharset(wide) : out;
  };

  const normaliseNewlines = (text) => text.replace(/\r\n|\r|\n/g, '\r\n');

  const urlEncodedBody = (formData) => {
    const pairs = [];
    for (const [name, value] of apply(entries, formData, [])) {
      const text = value instanceof File ? value.name : value;
      pairs.push(formEncode(normaliseNewlines(name)) + '=' + formEncode(normaliseNewlines(text)));
    }
    return pairs.join('&');
  };

  // A GET form replaces its action's query by the encoded entries and keeps the fragment.
  const getFormUrl = (action, body) => {
    const url = new URL(action);
    const fragment = url.hash;
    url.hash = '';
    url.search = '';
    return url.href + '?' + body + fragment;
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
    if (method !== 'get' && method !== 'post') return;
    const action = overrides('formaction') ? submitter.formAction : apply(formAction, form, []);
    const target = overrides('formtarget') ? submitter.formTarget : apply(formTarget, form, []);
    const body = urlEncodedBody(event.formData);
    const url = method === 'post' ? action : getFormUrl(action, body);
    send({ kind: 'form', url, method, top: targetsTop(target), body });
  }, true);

  window.addEventListener('click', (event) => {
    for (const node of event.composedPath()) {
      if (!(node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement)) continue;
      if (!node.hasAttribute('href')) continue;
      send({ kind: 'link', url: node.href, method: 'get', top: targetsTop(node.target), body: '' });
      return;
    }
  }, true);
})();
)JS";
