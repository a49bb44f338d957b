import type { PermissionPromptView } from '../bridge/native_types';

export type PromptIconName = 'camera' | 'mic' | 'map-pin' | 'bell' | 'clipboard' | 'timer' | 'shield-question-mark';

/** The prompt's icon: the first rule that applies to its kinds. */
export function prompt_icon_for(kinds: readonly string[]): PromptIconName {
  if (kinds.includes('camera')) return 'camera';
  if (kinds.includes('microphone')) return 'mic';
  if (kinds.includes('geolocation')) return 'map-pin';
  if (kinds.includes('notifications')) return 'bell';
  if (kinds.includes('clipboard_read')) return 'clipboard';
  if (kinds.includes('autoplay') || kinds.includes('automatic_downloads')) return 'timer';
  return 'shield-question-mark';
}

/** What follows the origin in the request line: "wants to use your camera and use your microphone". */
export function prompt_request_text(phrases: readonly string[]): string {
  return 'wants to ' + phrases.join(' and ');
}

/** The context line of a request from a site embedded in another, else null. */
export function prompt_context_text(prompt: PermissionPromptView): string | null {
  if (!prompt.thirdParty) return null;
  return prompt.topLevelOrigin ? 'Embedded in ' + prompt.topLevelOrigin : 'Embedded content';
}

/** "1 more request waiting", "3 more requests waiting", or null when nothing else waits. */
export function prompt_waiting_text(more: number): string | null {
  if (more <= 0) return null;
  return more === 1 ? '1 more request waiting' : `${more} more requests waiting`;
}
